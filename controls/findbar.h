#pragma once

#include <QLineEdit>
#include <QTimer>

#include <set>
#include <string>
#include <vector>

class DBGrid;
class QLabel;

// Finds a grid's rows by the text they show, ignoring case, accents and
// punctuation ("sao paulo" finds "São Paulo", a CNPJ is found with or
// without its dots, slash and hyphen). Typing goes to the first row from
// the current one that matches, Enter to the next, Shift+Enter to the
// previous, round the end of the list. It finds, it does not filter: the
// grid's record set only moves to the row found, as a click would move it.
// When no row matches the grid stays where it is, and the field says so:
// "Não encontrado" beside it (status()), a mark in it, and the same words
// as its accessible description. Secret columns are not searched.
class FindBar : public QLineEdit
{
    Q_OBJECT
public:
    FindBar(DBGrid* grid, QWidget* parent);
    DBGrid* grid() const { return m_grid; }
    // The words beside the field, for whoever places it.
    QLabel* status() const { return m_status; }

    // Moves the grid to the next (or previous) matching row; with
    // `includingCurrent` the current row counts. False when no row
    // matches (the grid stays where it is), or when the rows are not all
    // folded yet and none folded so far matches: the rest are searched as
    // they are folded, and the grid moves (or the field says "Não
    // encontrado") then.
    bool find(bool backwards = false, bool includingCurrent = false);

    // Folds the rows' text that is not folded yet. The field folds it a
    // slice at a time whenever the event loop is idle, from the moment the
    // rows are read, so typing only searches. A backward find made before
    // that is done folds the rest at once.
    void index();
    bool indexed() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The folded text of every row, each cell after a unit separator and
    // each row after a line feed.
    int rowAt(size_t offset) const;
    // Where `wanted` first begins in the folded text from `begin` up to
    // before `end`; npos when it does not.
    size_t search(const std::string& wanted, size_t begin, size_t end) const;
    std::string foldedRow(int row) const;
    void reset();
    void foldSlice();
    void refoldChanged();
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void showFound(bool found);
    size_t startOf(int row) const;
    void moveTo(size_t offset);
    // Searches what the last slice folded for a find made before the list
    // was folded whole.
    void goOnFinding();

    DBGrid* m_grid;
    QLabel* m_status;
    QAction* m_missMark;
    std::string m_text;
    std::vector<size_t> m_rowStart; // of the rows folded, from the first
    std::set<int> m_changedRows;    // folded, then changed
    bool m_resetPending = true;
    bool m_complete = false; // every row folded
    // A find waiting for the rest of the list: its folded text, the row it
    // began at (-1: none) and how far the folded text has been searched.
    std::string m_waiting;
    int m_waitingRow = -1;
    size_t m_waitingFrom = 0;
    QTimer m_slices;
};
