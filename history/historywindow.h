#pragma once

#include <QDialog>

#include <memory>

class DataSource;
class DBGrid;
class FindBar;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class RecordSet;
class Tdm;

// What the log of platform operations holds, read only: who asked the
// platform for what, when and from where, what was sent (without keys,
// tokens or secrets) and what came back. Either every operation, newest
// first, to be filtered by state, user, workstation and dates
// ("Sistema > Histórico da Plataforma"), or those of one record (its list
// window's "Histórico"). The grid finds text as the lists do; under it, the
// whole of the current operation. An operation whose outcome nobody knows
// can be marked settled once the platform's panel was checked: that asks
// first, and is logged itself.
class HistoryWindow : public QDialog
{
    Q_OBJECT
public:
    // Every operation.
    HistoryWindow(QWidget* parent, Tdm& dm);
    // The operations of one record: `recordName` as the window's title
    // says it ("Cedente 3").
    HistoryWindow(QWidget* parent, Tdm& dm, const QString& table, qint64 key,
                  const QString& recordName);
    ~HistoryWindow() override;

    QComboBox* cbSituacao = nullptr;
    QLineEdit* edtUsuario = nullptr;
    QLineEdit* edtEstacao = nullptr;
    QDateEdit* dtDe = nullptr;
    QDateEdit* dtAte = nullptr;
    QLabel* lblTotal;
    DBGrid* grid;
    FindBar* findBar;
    QPlainTextEdit* txtDetalhe;
    QPushButton* btnResolver;
    QPushButton* btnCopiar;
    QPushButton* btnFechar;

    // Reads the rows again, with the filters as they stand.
    void refresh();
    // Marks the current operation settled, after asking.
    void settleCurrent();

    // The most rows the window reads at once; the newest come first.
    static constexpr int maxRows = 5000;

private:
    void build(bool filters);
    void showCurrent();
    qint64 currentId() const;

    Tdm& m_dm;
    std::unique_ptr<RecordSet> m_rows;
    DataSource* m_source;
    QString m_table; // empty: every record
    qint64 m_key = 0;
};

// A list window's "Histórico" button.
QToolButton* historyButton(QWidget* parent);
// Shows the operations of `set`'s current record (its first field is its
// key), or says that none is selected.
void showHistoryOf(QWidget* parent, Tdm& dm, RecordSet* set, const QString& table,
                   const QString& recordName);
