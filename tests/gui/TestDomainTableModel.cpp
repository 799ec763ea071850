// The grid model over real rows of a database made from the template, checked by Qt's model
// tester on every change.

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "GuiTestFolder.h"
#include "app/InstallFolder.h"
#include "db/CDomainDatabase.h"
#include "db/ColumnCatalogue.h"
#include "ui/DomainTableModel.h"

// Qt Test runs init before each test function and cleanup after it, so every test below starts
// from its own temporary folder, a fresh copy of the template database and a model that has not
// been loaded yet.
class TestDomainTableModel : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void headersNameTheSixteenColumns();
    void cellsShowTheTextsOfTheRows_data();
    void cellsShowTheTextsOfTheRows();
    void coloursMarkUrlAndAvailability();
    void reloadHonoursTheSortText();
    void appendedRowsShowQuestionMarksInOneInsertion();
    void reloadDropsAppendedRows();
    void reloadWithoutDatabase();

  private:
    // Reads the display text of one cell through index() and data(), the same path a view uses, so
    // the tests check what the grid would show rather than any stored value.
    QString Cell(int row, int column) const {
        return m_model->data(m_model->index(row, column)).toString();
    }

    // cleanup resets these in the reverse of their declared order: the model goes first, then the
    // database manager, and the folder is deleted last, after nothing refers to the database file
    // inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CDomainDatabase> m_db;
    std::unique_ptr<DomainTableModel> m_model;
};

void TestDomainTableModel::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The install path global is pointed at this test's folder before the template is copied, so
    // code that reads it sees only this test's files.
    g_strInstallPath = m_dir->path().toStdString();
    const QString path = m_dir->filePath(QStringLiteral("grid.mdb"));
    QVERIFY(CopyTemplateDatabase(path));

    m_db = std::make_unique<CDomainDatabase>(nullptr);
    // A return of 0 is success for OpenDatabase and ExecuteSQL alike.
    QCOMPARE(m_db->OpenDatabase(path.toStdString()), 0);
    // Row 0 keeps every default; row 1 has a value in each kind of column.
    QCOMPARE(m_db->ExecuteSQL("INSERT INTO [Temp] (URL) VALUES ('plain.com')"), 0);
    // Google, DMOZ and RegAvailable are set to 0 on purpose, so the cell tests can tell a measured
    // zero ("0" or "No") apart from an unmeasured value ("?") in row 0.
    QCOMPARE(m_db->ExecuteSQL(
                 "INSERT INTO [Temp] (URL, MSN, Google, Total, Yahoo, DMOZ, LookSmart, "
                 "RegAvailable, ExpiryDate, Monitoring, Notes) VALUES ('measured.net', 12, 0, "
                 "12, 1, 0, 1, 0, '2004-03-07', 1, 'café crème')"),
             0);
    // Main gets a single row with RegAvailable 1. It is the only "Yes" availability cell the
    // colour test can reach, and it shows that a Reload switches tables.
    QCOMPARE(m_db->ExecuteSQL(
                 "INSERT INTO [Main] (URL, Total, RegAvailable) VALUES ('kept.org', 40, 1)"),
             0);

    m_model = std::make_unique<DomainTableModel>();
    // The tester is parented to the model, so cleanup deletes it with the model. In QtTest
    // reporting mode, any broken model contract during resets or insertions fails the running
    // test.
    new QAbstractItemModelTester(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, m_model.get());
}

void TestDomainTableModel::cleanup() {
    m_model.reset();
    m_db.reset();
    m_dir.reset();
}

void TestDomainTableModel::headersNameTheSixteenColumns() {
    const QStringList names = {"URL",          "MSN",        "Google",     "AOL",
                               "Altavista",    "Hotbot",     "AllTheWeb",  "Alexa",
                               "Total",        "Yahoo",      "DMOZ",       "LookSmart",
                               "RegAvailable", "ExpiryDate", "Monitoring", "Notes"};
    // The 16 first; the columns the grid shows only when chosen come after them.
    QCOMPARE(m_model->columnCount(), GridColumnCount());
    for (int column = 0; column < names.size(); ++column) {
        QCOMPARE(m_model->headerData(column, Qt::Horizontal).toString(), names[column]);
        // Only URL (column 0) and Notes (column 15) are left-aligned; the counts, flags and date
        // between them are right-aligned.
        const bool left = column == 0 || column == 15;
        const auto alignment = m_model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole)
                                   .value<Qt::Alignment>();
        QCOMPARE(bool(alignment & Qt::AlignLeft), left);
        QCOMPARE(bool(alignment & Qt::AlignRight), !left);
    }
}

void TestDomainTableModel::cellsShowTheTextsOfTheRows_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");

    // Row 0 keeps its defaults. Its counts, flags and availability show "?", and an empty date or
    // note shows a single space rather than an empty string.
    QTest::newRow("url") << 0 << 0 << "plain.com";
    QTest::newRow("count not measured") << 0 << 1 << "?";
    QTest::newRow("total not measured") << 0 << 8 << "?";
    QTest::newRow("listed flag not measured") << 0 << 9 << "?";
    QTest::newRow("availability not measured") << 0 << 12 << "?";
    QTest::newRow("no expiry date") << 0 << 13 << " ";
    QTest::newRow("monitoring default") << 0 << 14 << "No";
    QTest::newRow("no notes") << 0 << 15 << " ";

    // Row 1: a zero count shows "0", flag values 1 and 0 show "Yes" and "No", and '2004-03-07' is
    // shown as day, abbreviated month and year, "07-Mar-2004".
    QTest::newRow("count") << 1 << 1 << "12";
    QTest::newRow("zero count") << 1 << 2 << "0";
    QTest::newRow("listed in Yahoo") << 1 << 9 << "Yes";
    QTest::newRow("not listed in DMOZ") << 1 << 10 << "No";
    QTest::newRow("listed in LookSmart") << 1 << 11 << "Yes";
    QTest::newRow("not available") << 1 << 12 << "No";
    QTest::newRow("expiry date") << 1 << 13 << "07-Mar-2004";
    QTest::newRow("monitored") << 1 << 14 << "Yes";
    QTest::newRow("notes in UTF-8") << 1 << 15 << QStringLiteral("café crème");
}

void TestDomainTableModel::cellsShowTheTextsOfTheRows() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    // Reload runs inside each data row, because init builds a new, empty model for every row.
    QCOMPARE(m_model->Reload(m_db.get(), "Temp"), 0);
    QCOMPARE(m_model->rowCount(), 2);
    QCOMPARE(Cell(row, column), text);
    // No cell may be edited in place, including the URL and Notes.
    QVERIFY(!(m_model->flags(m_model->index(row, column)) & Qt::ItemIsEditable));
}

void TestDomainTableModel::coloursMarkUrlAndAvailability() {
    const auto colour = [this](int row, int column) {
        return m_model->data(m_model->index(row, column), Qt::ForegroundRole)
            .value<QBrush>()
            .color();
    };
    QCOMPARE(m_model->Reload(m_db.get(), "Temp"), 0);
    // URL text is blue (0,0,255). In RegAvailable, "No" is red and "?" is black. "Yes" in column
    // 11 stays black, which shows that colouring by value applies only to the RegAvailable column.
    QCOMPARE(colour(0, 0), QColor(0, 0, 255));
    QCOMPARE(colour(1, 12), QColor(255, 0, 0));  // "No"
    QCOMPARE(colour(0, 12), QColor(0, 0, 0));    // "?"
    QCOMPARE(colour(1, 11), QColor(0, 0, 0));    // "Yes" outside RegAvailable
    QCOMPARE(m_model->Reload(m_db.get(), "Main"), 0);
    // The green (0,150,0) for "Yes" is reachable only through the Main row.
    QCOMPARE(colour(0, 12), QColor(0, 150, 0));  // "Yes"
}

void TestDomainTableModel::reloadHonoursTheSortText() {
    // The third argument is the sort text. "URL DESC" puts plain.com before measured.net, the
    // reverse of alphabetical order.
    QCOMPARE(m_model->Reload(m_db.get(), "Temp", "URL DESC"), 0);
    QCOMPARE(Cell(0, 0), QStringLiteral("plain.com"));
    QCOMPARE(Cell(1, 0), QStringLiteral("measured.net"));

    QCOMPARE(m_model->Reload(m_db.get(), "Main"), 0);
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(Cell(0, 0), QStringLiteral("kept.org"));
    QCOMPARE(Cell(0, 8), QStringLiteral("40"));
}

void TestDomainTableModel::appendedRowsShowQuestionMarksInOneInsertion() {
    QCOMPARE(m_model->Reload(m_db.get(), "Temp"), 0);
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);

    // Three URLs appended to 2 loaded rows give a single rowsInserted signal. Its arguments are
    // (parent, first, last), so rows 2 to 4 are the new ones and the count becomes 5.
    m_model->AppendRows({"found-one.com", "found-two.com", "found-three.com"});
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted[0][1].toInt(), 2);
    QCOMPARE(inserted[0][2].toInt(), 4);
    QCOMPARE(m_model->rowCount(), 5);
    QCOMPARE(Cell(4, 0), QStringLiteral("found-three.com"));
    // Every column of an appended row except the URL shows "?".
    for (int column = 1; column < 16; ++column) {
        QCOMPARE(Cell(2, column), QStringLiteral("?"));
    }

    // An empty list inserts nothing and emits no further signal.
    m_model->AppendRows({});
    QCOMPARE(inserted.count(), 1);
}

void TestDomainTableModel::reloadDropsAppendedRows() {
    QCOMPARE(m_model->Reload(m_db.get(), "Temp"), 0);
    m_model->AppendRows({"pending.com"});
    // The spy is created after AppendRows, so it counts only the reset that Reload emits. That
    // reset also drops the appended row, which brings the count back to 2.
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    QCOMPARE(m_model->Reload(m_db.get(), "Temp"), 0);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(m_model->rowCount(), 2);
}

void TestDomainTableModel::reloadWithoutDatabase() {
    QCOMPARE(m_model->Reload(m_db.get(), "Temp"), 0);
    QCOMPARE(m_model->rowCount(), 2);

    // No manager: nothing to reload from, the rows stay.
    m_model->Reload(nullptr, "Temp");
    QCOMPARE(m_model->rowCount(), 2);

    // A manager whose database is closed (a failed open) leaves the grid empty.
    m_db->CloseDatabase();
    QVERIFY(m_model->Reload(m_db.get(), "Temp") != 0);
    QCOMPARE(m_model->rowCount(), 0);
}

QTEST_MAIN(TestDomainTableModel)
#include "TestDomainTableModel.moc"
