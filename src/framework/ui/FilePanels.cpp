#include "framework/ui/FilePanels.h"

#include "framework/ui/DialogOver.h"
#include "platform/system/StandardFolders.h"

namespace {

QStringList answer(QWidget* window, const QString& title, const QString& folder, const QString& filter,
                   QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, QFileDialog::Options options)
{
    // Never the folder the program happened to start in.
    const DialogOver<QFileDialog> panel(window, title, folder.isEmpty() ? soundsFolder() : folder, filter);
    panel->setFileMode(mode);
    panel->setAcceptMode(accept);
    panel->setOptions(options);
    if (panel->exec() != QDialog::Accepted || panel.isGone())
        return {};
    return panel->selectedFiles();
}

} // namespace

QStringList chooseFilesToOpen(QWidget* window, const QString& title, const QString& folder,
                              const QString& filter, QFileDialog::Options options)
{
    return answer(window, title, folder, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen,
                  options);
}

QString chooseFileToOpen(QWidget* window, const QString& title, const QString& folder, const QString& filter,
                         QFileDialog::Options options)
{
    return answer(window, title, folder, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, options)
        .value(0);
}

QString choosePathToSave(QWidget* window, const QString& title, const QString& path, const QString& filter,
                         QFileDialog::Options options)
{
    return answer(window, title, path, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave, options)
        .value(0);
}

QString chooseFolder(QWidget* window, const QString& title, const QString& folder)
{
    return answer(window, title, folder, {}, QFileDialog::Directory, QFileDialog::AcceptOpen,
                  QFileDialog::ShowDirsOnly)
        .value(0);
}
