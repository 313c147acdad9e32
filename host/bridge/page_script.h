#pragma once
#include <string>
#include <vector>

namespace tessalind {

// The script every page of our own origin gets at document start: window.__TESSALIND__ (the desktop API
// and the marker that the page runs in the desktop program), the shell's link handling and the dialog
// service's alert and confirm. byte_replies names the commands whose answer is bytes; key is the secret
// every call carries, kept in the script's closure where no other frame can read it.
std::string page_script(const std::vector<std::string>& byte_replies, const std::string& key);

}  // namespace tessalind
