// A batch of list entries goes into the combo box's model in one insertion.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>

#include "tests/qt/qt_printers.h"
#include "ui/qt/qt_main_view.h"

namespace stowfold {
namespace {

QStringList Entries(const QComboBox& combo) {
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i) entries << combo.itemText(i);
    return entries;
}

TEST(QtMainViewListBatch, EntriesLandAtTheirIndexesInOneInsertionAndTheEditTextStays) {
    QtMainView view;
    auto* combo = view.findChild<QComboBox*>("ComboBoxExceptions");
    view.InsertListEntry(0, "b.u");
    view.InsertListEntry(1, "d.u");
    // Stands for a half-typed name with the cursor inside it, which the batch must leave alone.
    combo->setEditText("typed");
    combo->lineEdit()->setCursorPosition(2);
    int insertions = 0;
    // Connected after the two single insertions, so the counter sees the batch alone.
    QObject::connect(combo->model(), &QAbstractItemModel::rowsInserted,
                     [&insertions] { ++insertions; });

    // Each index is a place in the finished list, in rising order: with `a.u` at 0, `b.u` moves to
    // 1 and `c.u` goes to 2, which leaves `d.u` at 3. The byte E9 must come out as "é".
    view.InsertListEntries({{0, "a.u"}, {2, "c.u"}, {4, "\xE9t\xE9.u"}, {5, "z.u"}});

    EXPECT_EQ(Entries(*combo),
              (QStringList{"a.u", "b.u", "c.u", "d.u", QString::fromUtf8("été.u"), "z.u"}));
    EXPECT_EQ(insertions, 1);
    EXPECT_EQ(combo->currentText(), "typed");
    EXPECT_EQ(combo->lineEdit()->cursorPosition(), 2);
    EXPECT_EQ(view.ExceptionEditText(), "typed");
}

}  // namespace
}  // namespace stowfold
