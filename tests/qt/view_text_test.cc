/*
 * Checks how the main view moves text between byte strings and Qt: the log, the folder field, the
 * exceptions list and the conversions in byte_text.h. The view tests call the view's methods and
 * find the widgets behind them by object name, to see what is shown or to edit as a user would.
 * Package names are expected as Windows-1252 bytes, an edited folder as UTF-8.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "platform/errors.h"
#include "tests/qt/qt_printers.h"
#include "ui/qt/byte_text.h"
#include "ui/qt/qt_main_view.h"

namespace stowfold {
namespace {

QStringList Entries(const QComboBox& combo) {
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i) entries << combo.itemText(i);
    return entries;
}

TEST(QtMainViewLog, LinesAppendWithALineBreakAndTheNewestStaysInView) {
    QtMainView view;
    view.ShowCentred();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* memo = view.findChild<QPlainTextEdit*>("Memo");
    view.AppendLogLine("------------------");
    view.AppendLogLine("Map: DM-Example.unr - copied");
    view.AppendLogLine(" ");
    EXPECT_EQ(view.LogText(), "------------------\nMap: DM-Example.unr - copied\n \n");
    // The count includes the separator that ends the last block, so the last cursor position is
    // one less: an empty document counts 1 and has its cursor at 0.
    EXPECT_EQ(memo->textCursor().position(), memo->document()->characterCount() - 1);

    for (int i = 0; i < 300; ++i) view.AppendLogLine("Textures: Sky" + std::to_string(i) + ".utx");
    QApplication::processEvents();
    EXPECT_GT(memo->verticalScrollBar()->value(), 0);
    EXPECT_EQ(memo->horizontalScrollBar()->value(), 0);
    // The log ends with a line break, so the last block is empty and the newest line is the block
    // before it.
    const QTextCursor newest(memo->document()->lastBlock().previous());
    EXPECT_TRUE(memo->viewport()->rect().contains(memo->cursorRect(newest)));
    EXPECT_TRUE(memo->viewport()->rect().contains(memo->cursorRect()));

    view.ClearLog();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST(QtMainViewLog, LongLinesAreNotWrapped) {
    QtMainView view;
    auto* memo = view.findChild<QPlainTextEdit*>("Memo");
    view.AppendLogLine(std::string(500, 'x'));
    ASSERT_EQ(view.LogText(), QString(500, 'x') + "\n");
    EXPECT_EQ(memo->document()->lineCount(), 2);  // the line and the empty one after it
    // Counts the rows the one block is laid out in; wrapping would make more than one.
    EXPECT_EQ(memo->document()->firstBlock().layout()->lineCount(), 1);
}

TEST(QtByteText, PackageNamesRoundTripEveryByte) {
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte) every_byte.push_back(static_cast<char>(byte));
    // Windows-1252 assigns no character to 81, 8D, 8F, 90 and 9D, yet these must survive both ways
    // too.
    EXPECT_EQ(QStringToCp1252(Cp1252ToQString(every_byte)), every_byte);
    EXPECT_EQ(Cp1252ToQString("\xC4rger \x80\x9F"), QString::fromUtf8("Ärger €Ÿ"));
    // The literal is split because a hex escape takes in every hex digit that follows, here the
    // "be" of "ber".
    EXPECT_EQ(QStringToCp1252(QString::fromUtf8("Über€")),
              "\xDC"
              "ber\x80");
    // Characters outside the code page become one question mark each, even the last, which is two
    // UTF-16 units in the QString.
    EXPECT_EQ(QStringToCp1252(QString::fromUtf8("Łódź 🎮")),
              "?\xF3"
              "d? ?");
}

TEST(QtByteText, MixedTextsShowUtf8AndCp1252Together) {
    // A path typed on this host (UTF-8) and a package name from the index (1252).
    EXPECT_EQ(MixedBytesToQString("/home/j\xC3\xBCrgen/Maps/\xC4rger.unr"),
              QString::fromUtf8("/home/jürgen/Maps/Ärger.unr"));
    // A sequence cut short, and an encoded surrogate: each byte on its own.
    const QChar cut_short[] = {QChar(0xE2), QChar(0x201A)};
    // E2 opens a sequence of three bytes but only two are there, so 82 shows as its 1252
    // character, U+201A.
    EXPECT_EQ(MixedBytesToQString("\xE2\x82"), QString(cut_short, 2));
    const QChar surrogate[] = {QChar(0xED), QChar(0xA0), QChar(0x20AC)};
    EXPECT_EQ(MixedBytesToQString("\xED\xA0\x80"), QString(surrogate, 3));
    EXPECT_EQ(MixedBytesToQString(std::string("a\0b", 3)), QString::fromUtf8("a\0b", 3));
}

TEST(QtMainViewFolder, GivesBackTheBytesItWasGivenUntilTheUserEdits) {
    QtMainView view;
    auto* edit = view.findChild<QLineEdit*>("UTFolder");
    EXPECT_EQ(view.FolderText(), "c:\\UnrealTournament");

    const std::string latin1_path = "/mnt/old/Spi\xE9le/UT/System";  // not valid UTF-8
    view.SetFolderText(latin1_path);
    EXPECT_EQ(edit->text(), QString::fromUtf8("/mnt/old/Spiéle/UT/System"));
    // Encoding the shown text again would turn E9 into C3 A9, which names another folder on disk.
    EXPECT_EQ(view.FolderText(), latin1_path);

    edit->setText(QString::fromUtf8("/home/jürgen/UT/System"));
    EXPECT_EQ(view.FolderText(), "/home/j\xC3\xBCrgen/UT/System");
}

TEST(QtMainViewList, EntriesGoWhereTheFormPutsThemAndTheEditTextStays) {
    QtMainView view;
    auto* combo = view.findChild<QComboBox*>("ComboBoxExceptions");
    combo->setEditText("typed");

    // Qt selects the first entry of an empty list; the edit text must not follow.
    view.InsertListEntry(0, "mango.unr");
    view.InsertListEntry(0, "Zebra.u");  // out of order on purpose: no sorting of our own
    // Index 2 equals the count at this point, so the entry goes at the end.
    view.InsertListEntry(2, "apple.utx");
    EXPECT_EQ(Entries(*combo), (QStringList{"Zebra.u", "mango.unr", "apple.utx"}));
    EXPECT_EQ(combo->currentText(), "typed");
    EXPECT_EQ(view.ExceptionEditText(), "typed");

    combo->setCurrentIndex(1);  // picked from the list
    EXPECT_EQ(view.ExceptionEditText(), "mango.unr");
    // The entry removed is the current one, and its text must still stay in the edit field.
    view.DeleteListEntry(1);
    EXPECT_EQ(Entries(*combo), (QStringList{"Zebra.u", "apple.utx"}));
    EXPECT_EQ(view.ExceptionEditText(), "mango.unr");
}

TEST(QtMainViewList, ReturnInTheEditFieldAddsNothing) {
    QtMainView view;
    auto* combo = view.findChild<QComboBox*>("ComboBoxExceptions");
    QTest::keyClicks(combo->lineEdit(), "Botpack.u");
    // An editable QComboBox by default inserts the typed text as a new entry on Return.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(view.ExceptionEditText(), "Botpack.u");
}

TEST(QtMainViewList, EntriesShowInTheGamesCodePage) {
    QtMainView view;
    auto* combo = view.findChild<QComboBox*>("ComboBoxExceptions");
    view.InsertListEntry(0, "\xC4rger.unr");
    EXPECT_EQ(combo->itemText(0), QString::fromUtf8("Ärger.unr"));
    combo->setCurrentIndex(0);
    EXPECT_EQ(view.ExceptionEditText(), "\xC4rger.unr");
    combo->setEditText(QString::fromUtf8("Über.u"));
    // Typed text comes back in the code page, Ü as the single byte DC, unlike the folder field
    // with its UTF-8.
    EXPECT_EQ(view.ExceptionEditText(),
              "\xDC"
              "ber.u");
}

}  // namespace
}  // namespace stowfold
