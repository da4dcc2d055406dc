#pragma once

#include <QLineEdit>

#include <string>
#include <vector>

class DBGrid;

// Finds a grid's rows by the text they show, ignoring case, accents and
// punctuation ("sao paulo" finds "São Paulo", a CNPJ is found with or
// without its dots, slash and hyphen). Typing goes to the first row from
// the current one that matches, Enter to the next, Shift+Enter to the
// previous, round the end of the list. It finds, it does not filter: the
// grid's record set only moves to the row found, as a click would move it.
class FindBar : public QLineEdit
{
    Q_OBJECT
public:
    FindBar(DBGrid* grid, QWidget* parent);
    DBGrid* grid() const { return m_grid; }

    // Moves the grid to the next (or previous) matching row; with
    // `includingCurrent` the current row counts. False when no row
    // matches (the grid stays where it is).
    bool find(bool backwards = false, bool includingCurrent = false);

    // Folds the rows' text, when they changed since it was last done: the
    // field does it when it gets the focus, so typing only searches.
    void index();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // The folded text of every row, each cell after a unit separator and
    // each row after a line feed.
    int rowAt(size_t offset) const;

    DBGrid* m_grid;
    std::string m_text;
    std::vector<size_t> m_rowStart;
    bool m_stale = true;
};
