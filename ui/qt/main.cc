#include <QApplication>

#include "platform/platform.h"
#include "platform/standard_streams.h"
#include "ui/main_form.h"
#include "ui/qt/pictures.h"
#include "ui/qt/qt_main_view.h"

int main(int argc, char** argv) {
    // Qt writes its warnings to standard error and opens files of its own
    // as it starts.
    stowfold::PrepareStandardStreams();
    QApplication application(argc, argv);
    // The application name only: a display name would be appended to every
    // window caption by some platforms.
    QApplication::setApplicationName(QString::fromLatin1(stowfold::kProgramTitle));
    QApplication::setWindowIcon(stowfold::ProgramIcon());

    stowfold::Platform platform = stowfold::MakeHostPlatform();
    stowfold::QtMainView view;
    stowfold::TMainForm form(view, *platform.file_system, *platform.locale, *platform.settings,
                             platform.journals.get());
    view.SetCommands({
        [&form] { form.BtnRunClick(); },
        [&form] { form.BtnBrowseClick(); },
        [&form] { form.BtnAddExceptionClick(); },
        [&form] { form.BtnRemoveClick(); },
        [&form](bool has_selection) { return form.LogMenu(has_selection); },
        [&form](stowfold::LogMenuCommand command) { form.LogMenuChosen(command); },
    });
    form.FormCreate();
    view.ShowCentred();
    return application.exec();
}
