// Owning handles for the two picture libraries, so that every user opens and frees them one way.
#pragma once

#include <memory>

#include <spng.h>
#include <turbojpeg.h>

namespace typeset {

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngFree>;

// A libspng context for reading, or for writing with SPNG_CTX_ENCODER; empty when out of memory.
inline SpngContext spng_context(int flags = 0) { return SpngContext(spng_ctx_new(flags)); }

struct TurboJpegFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpegDecoder = std::unique_ptr<void, TurboJpegFree>;

// A TurboJPEG decompressor; empty when out of memory.
inline TurboJpegDecoder turbojpeg_decoder() { return TurboJpegDecoder(tjInitDecompress()); }

}  // namespace typeset
