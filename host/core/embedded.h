// The interface files carried inside the program and how a scheme path maps onto them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tessalind {

struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/index.js", ...
  std::string_view data;
};

// Defined by the source generated from the interface build.
std::vector<EmbeddedFile> embedded_interface_files();

struct ServedFile {
  int status = 404;
  std::string mime;
  std::string_view body;
};

// Media type by extension; unknown extensions are plain bytes.
std::string mime_type_for(std::string_view path);

// Finds the file for a request path ("/" is the start page); a query or fragment is ignored, and a path
// that names no embedded file is a 404 with a short text body.
ServedFile serve_embedded(const std::vector<EmbeddedFile>& files, std::string_view request_path);

}  // namespace tessalind
