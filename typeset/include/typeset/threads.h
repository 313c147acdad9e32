// How many cores one typesetting call may use. The work inside a call that does not depend on order
// (page images, PDF page streams) is shared by the calling thread and one pool of workers for the whole
// program, so calls that overlap share the cores instead of each starting threads of its own.
#pragma once

namespace typeset {

// The threads one call keeps busy at most: its own thread plus workers of the shared pool. 1 does all
// the work on the calling thread, in order. 0 restores the default: the TESSALIND_THREADS environment
// variable when it holds a number from 1 up, otherwise one per hardware thread.
void set_call_threads(unsigned threads);
unsigned call_threads();

}  // namespace typeset
