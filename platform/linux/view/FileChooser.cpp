/*
 * Shows a GTK open or save dialog and reports the outcome later, from the dialog's response
 * signal. The response handler holds copies of the request and the callback, because both must
 * outlast the call that showed the dialog. The folder of the last chosen file is kept for the
 * whole process, so the next dialog starts where this one ended.
 */
#include "platform/linux/view/FileChooser.h"

#include <filesystem>

#include "platform/linux/view/Signals.h"

namespace virela::platform {
namespace {

// GTK's patterns respect letter case, and samples often come with their extension in capitals.
GtkFileFilter* createFilter(const FileDialog& dialog) {
    // Each letter becomes a set of its two cases: "wav" gives "*.[wW][aA][vV]". A digit is simply
    // listed twice, which matches the same.
    std::string pattern = "*.";
    for (const char letter : dialog.extension) pattern += {'[', g_ascii_tolower(letter), g_ascii_toupper(letter), ']'};
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, dialog.typeName.c_str());
    gtk_file_filter_add_pattern(filter, pattern.c_str());
    return filter;
}

}  // namespace

void showFileChooser(const FileDialog& dialog, const EmbeddedWindow& owner,
                     const std::function<void(const std::string&)>& onClosed) {
    static std::filesystem::path lastFolder = g_get_home_dir();
    const bool saving = dialog.mode == FileDialog::Mode::Save;
    const char* verb = saving ? "Save" : "Open";
    GtkWidget* window =
        gtk_file_chooser_dialog_new(verb, nullptr, saving ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                    "Cancel", GTK_RESPONSE_CANCEL, verb, GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(window);
    gtk_dialog_set_default_response(GTK_DIALOG(window), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_add_filter(chooser, createFilter(dialog));
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, lastFolder.c_str());
    if (saving) gtk_file_chooser_set_current_name(chooser, dialog.proposedName.c_str());

    connect(window, "response", [=](int response) {
        const GlibText chosen(response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(chooser) : nullptr);
        std::filesystem::path path = chosen ? chosen.get() : "";
        // With the extension "wav", "take" becomes "take.wav", while "take.1" already counts as
        // having an extension and stays as it is.
        if (chosen && saving && dialog.completesExtension && !path.has_extension()) {
            path += '.' + dialog.extension;
            // The user has confirmed nothing about the completed name, so an existing file is put to them first.
            if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
                // Returning here leaves the dialog open with the completed name. The next accept
                // passes GTK's own overwrite question and skips this branch, since the name now
                // has its extension.
                gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
                return;
            }
        }
        // Cancelling leaves the remembered folder alone.
        if (chosen) lastFolder = path.parent_path();
        onClosed(path);
        gtk_widget_destroy(window);
    });
    owner.adoptDialog(window);
    gtk_widget_show(window);
}

}  // namespace virela::platform
