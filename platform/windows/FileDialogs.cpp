/*
 * Asks for a file with the Windows item dialog, set up from the request, and returns its path as
 * UTF-8, or nothing when no file was chosen.
 */
#include "platform/windows/FileDialogs.h"

#include <shobjidl.h>

#include "platform/windows/Com.h"

namespace virela::platform {

std::optional<std::string> showFileDialog(HWND owner, const FileDialog& request) {
    // Its own, since the editor that asked may close, and end the view's apartment, while the dialog is open.
    const SingleThreadedApartment apartment;
    const bool saving = request.mode == FileDialog::Mode::Save;
    // Declared after the apartment, so that it is released before COM is shut down on this thread.
    // The open and save dialogs share this interface, and so the code below.
    ComPtr<IFileDialog> dialog;
    if (FAILED(CoCreateInstance(saving ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileDialog, reinterpret_cast<void**>(dialog.GetAddressOf()))))
        return std::nullopt;

    // The filter holds bare pointers, so these strings need names that outlive the call.
    const std::wstring typeName = toUtf16(request.typeName);
    const std::wstring extension = toUtf16(request.extension);
    const std::wstring pattern = L"*." + extension;
    const COMDLG_FILTERSPEC type{typeName.c_str(), pattern.c_str()};
    dialog->SetFileTypes(1, &type);
    // The dialog then completes names itself: "take" becomes "take.wav".
    if (request.completesExtension) dialog->SetDefaultExtension(extension.c_str());
    if (saving && !request.proposedName.empty()) dialog->SetFileName(toUtf16(request.proposedName).c_str());

    ComPtr<IShellItem> item;
    // Show also reports a cancelled dialog as a failure, so cancelling and errors both return
    // nothing.
    if (FAILED(dialog->Show(owner)) || FAILED(dialog->GetResult(&item))) return std::nullopt;
    return readComText([&](LPWSTR* path) { return item->GetDisplayName(SIGDN_FILESYSPATH, path); });
}

}  // namespace virela::platform
