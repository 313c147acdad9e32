// File choosers and message boxes, shown without blocking the main loop.
#include <cctype>
#include <filesystem>

#include "platform/gtk_internal.hh"

namespace tessalind::platform {

namespace {

// "*.[pP][nN][gG]": GTK's patterns compare case, extensions must not.
std::string case_free_pattern(const std::string& ext) {
  // "mp3" gives "*.[mM][pP]3": letters become two-case sets, and digits or dots pass through
  // unchanged.
  std::string out = "*.";
  // Bytes are taken as unsigned char because std::isalpha is undefined for negative values, which
  // the bytes of a UTF-8 extension could otherwise be.
  for (unsigned char c : ext) {
    if (std::isalpha(c)) {
      out += '[';
      out += static_cast<char>(std::tolower(c));
      out += static_cast<char>(std::toupper(c));
      out += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // Glob characters are bracketed so that they match only themselves: "c?" becomes
      // "*.[cC][?]".
      out += '[';
      out += static_cast<char>(c);
      out += ']';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The chooser takes over each new filter's floating reference, so nothing is released here. A
// filter without extensions gets no pattern and matches no file.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions) {
      // A lone "*" must bypass the escaping, which would turn it into "*.[*]" and match only names
      // ending in a literal star.
      if (ext == "*") gtk_file_filter_add_pattern(filter, "*");
      else gtk_file_filter_add_pattern(filter, case_free_pattern(ext).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Carries a std::function through a C callback's data pointer; the response handler deletes it.
template <typename T>
struct Pending {
  std::function<void(T)> done;
};

// Shows a chooser without blocking the main loop; `answer` reads the result once the user has responded.
template <typename T>
void show_chooser(GtkFileChooserNative* native, std::function<void(T)> done, T (*answer)(GtkFileChooser*, bool)) {
  struct Chooser {
    std::function<void(T)> done;
    T (*answer)(GtkFileChooser*, bool);
  };
  auto* chooser = new Chooser{std::move(done), answer};
  // The lambda captures nothing, so that the plus sign can turn it into a plain function pointer;
  // its state arrives through `data`.
  g_signal_connect(native, "response", G_CALLBACK(+[](GtkNativeDialog* dlg, int response, gpointer data) {
                     auto* c = static_cast<Chooser*>(data);
                     // The answer is read while the dialog still exists. An exception from either
                     // call ends inside guarded(), so the two releases below still run.
                     guarded("a file chooser's answer",
                             [&] { c->done(c->answer(GTK_FILE_CHOOSER(dlg), response == GTK_RESPONSE_ACCEPT)); });
                     delete c;
                     g_object_unref(dlg);
                   }),
                   chooser);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  // Returns at once, and `done` runs later from the main loop, so nothing it uses may live on the
  // caller's stack.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace

void GtkPlatform::open_dialog(const OpenDialog& d,
                              std::function<void(std::optional<std::vector<std::string>>)> done) {
  GtkFileChooserAction action = d.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  // Null for an empty title and for both button labels lets GTK use its own texts.
  GtkFileChooserNative* native = gtk_file_chooser_native_new(d.title.empty() ? nullptr : d.title.c_str(), window,
                                                             action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser, d.multiple);
  if (!d.directory) add_filters(chooser, d.filters);
  if (!d.default_path.empty()) {
    std::error_code ec;
    // The error_code overload returns false instead of throwing, so a path that is missing or
    // can't be examined is treated as a file name.
    if (std::filesystem::is_directory(d.default_path, ec))
      gtk_file_chooser_set_current_folder(chooser, d.default_path.c_str());
    else
      gtk_file_chooser_set_filename(chooser, d.default_path.c_str());
  }
  show_chooser<std::optional<std::vector<std::string>>>(
      native, std::move(done), [](GtkFileChooser* dlg, bool accepted) -> std::optional<std::vector<std::string>> {
        if (!accepted) return std::nullopt;
        std::vector<std::string> paths;
        GSList* files = gtk_file_chooser_get_filenames(dlg);
        for (GSList* l = files; l; l = l->next) {
          // The caller owns the list and its strings: each string is copied, then freed, and the
          // list cells go last because the loop still follows l->next.
          paths.push_back(static_cast<char*>(l->data));
          g_free(l->data);
        }
        g_slist_free(files);
        return paths;
      });
}

void GtkPlatform::save_dialog(const SaveDialog& d, std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* native = gtk_file_chooser_native_new(d.title.empty() ? nullptr : d.title.c_str(), window,
                                                             GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, d.filters);
  if (!d.default_path.empty()) {
    std::filesystem::path p(d.default_path);
    std::error_code ec;
    // "/data", if a folder, is opened as it is; "/data/a.txt" opens "/data" and suggests "a.txt";
    // a relative "out/a.txt" only suggests "a.txt". Relative paths skip the folder test, which
    // would depend on the working directory.
    if (p.is_absolute() && std::filesystem::is_directory(p, ec)) {
      gtk_file_chooser_set_current_folder(chooser, p.c_str());
    } else {
      if (p.is_absolute() && p.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
      gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
    }
  }
  show_chooser<std::optional<std::string>>(
      native, std::move(done), [](GtkFileChooser* dlg, bool accepted) -> std::optional<std::string> {
        // An accepted dialog can still yield null when the choice has no local path; that is
        // reported like a cancel.
        char* name = accepted ? gtk_file_chooser_get_filename(dlg) : nullptr;
        if (!name) return std::nullopt;
        std::string path = name;
        g_free(name);
        return path;
      });
}

// Kinds other than "error" and "warning" show as information.
void GtkPlatform::message_dialog(const MessageDialog& d, std::function<void()> done) {
  GtkMessageType type = d.kind == "error" ? GTK_MESSAGE_ERROR : d.kind == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
  // The text goes through "%s" so that percent signs in it are not read as format directives.
  GtkWidget* dlg = gtk_message_dialog_new(window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                          GTK_BUTTONS_OK, "%s", d.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dlg), d.title.c_str());
  // Pending passes a value to its function, so `done` is wrapped to ignore an int.
  auto* pending = new Pending<int>{[done = std::move(done)](int) { done(); }};
  g_signal_connect(dlg, "response", G_CALLBACK(+[](GtkDialog* self, int, gpointer data) {
                     auto* p = static_cast<Pending<int>*>(data);
                     guarded("a message box's answer", [&] { p->done(0); });
                     delete p;
                     // A response does not close a GtkDialog by itself, and GTK holds the
                     // reference to a top-level window, hence destroy rather than unref.
                     gtk_widget_destroy(GTK_WIDGET(self));
                   }),
                   pending);
  gtk_widget_show(dlg);
}

}  // namespace tessalind::platform
