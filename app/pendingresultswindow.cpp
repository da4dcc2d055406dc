#include "app/pendingresultswindow.h"

#include "controls/dialogs.h"
#include "controls/guard.h"
#include "data/errors.h"
#include "data/untDM.h"
#include "platform/pendingresults.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

PendingResultsWindow::PendingResultsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("pendingResultsWindow"));
    setWindowTitle(QStringLiteral("Pendências da Plataforma"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);
    summary->setTextFormat(Qt::PlainText);

    table = new QTableWidget(0, 7, this);
    table->setObjectName(QStringLiteral("table"));
    table->setAccessibleName(QStringLiteral("Resultados guardados"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Quando"), QStringLiteral("Operação"), QStringLiteral("Registro"),
         QStringLiteral("ID"), QStringLiteral("Banco de dados"),
         QStringLiteral("Por que não foi gravado"), QStringLiteral("Resposta da plataforma")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    summary->setBuddy(table);

    storeButton = new QPushButton(QStringLiteral("&Gravar no registro"), this);
    storeButton->setObjectName(QStringLiteral("storeButton"));
    storeButton->setAutoDefault(false);
    copyButton = new QPushButton(QStringLiteral("&Copiar"), this);
    copyButton->setObjectName(QStringLiteral("copyButton"));
    copyButton->setAutoDefault(false);
    copyButton->setToolTip(
        QStringLiteral("Copia para a área de transferência tudo o que a plataforma respondeu."));
    discardButton = new QPushButton(QStringLiteral("&Descartar"), this);
    discardButton->setObjectName(QStringLiteral("discardButton"));
    discardButton->setAutoDefault(false);
    closeButton = new QPushButton(QStringLiteral("&Fechar"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(storeButton);
    buttons->addWidget(copyButton);
    buttons->addWidget(discardButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(table, 1);
    layout->addLayout(buttons);

    connect(storeButton, &QPushButton::clicked, this, guard([this] { storeSelected(); }));
    connect(copyButton, &QPushButton::clicked, this, guard([this] { copySelected(); }));
    connect(discardButton, &QPushButton::clicked, this, guard([this] { discardSelected(); }));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(table, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });

    resize(900, 360);
    guarded([this] { refresh(); });
}

void PendingResultsWindow::refresh()
{
    // Every entry is listed, also those of another database (they can be
    // copied or discarded there) and when the database cannot be reached.
    m_entries.clear();
    table->setRowCount(0);
    QString databaseProblem;
    try {
        m_database = keptResultsDatabase(*dm);
    } catch (const Failure& e) {
        m_database.clear();
        databaseProblem = e.message();
    }
    m_entries = keptResults().entries();
    QString text =
        m_entries.empty()
            ? QStringLiteral("Nenhum resultado da plataforma está guardado neste computador.")
            : QStringLiteral("A plataforma já fez estas operações, mas os registros ainda não "
                             "guardam o que ela respondeu. Gravar no registro não envia nada à "
                             "plataforma.");
    if (!databaseProblem.isEmpty() && !m_entries.empty())
        text +=
            QStringLiteral("\n\nO banco de dados não pode ser alcançado agora: ") + databaseProblem;
    summary->setText(text);
    table->setRowCount(int(m_entries.size()));
    for (int row = 0; row < int(m_entries.size()); ++row) {
        const PendingResult& e = m_entries[size_t(row)];
        QString database = e.databaseName;
        if (!m_database.isEmpty() && e.database != m_database)
            database += QStringLiteral(" (outro banco de dados)");
        const QStringList cells = {
            e.time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
            e.operation,
            e.description,
            e.platformId,
            database,
            e.lastFailure.isEmpty() && e.confirmFirst ? confirmFirstReason() : e.lastFailure,
            e.reply};
        for (int column = 0; column < cells.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    table->resizeColumnsToContents();
    if (!m_entries.empty())
        table->selectRow(0);
    updateButtons();
}

void PendingResultsWindow::updateButtons()
{
    const PendingResult* e = selected();
    storeButton->setEnabled(e && !m_database.isEmpty());
    copyButton->setEnabled(e);
    discardButton->setEnabled(e);
}

const PendingResult* PendingResultsWindow::selected() const
{
    const int row = table->currentRow();
    if (row < 0 || row >= int(m_entries.size()) || !table->selectionModel()->hasSelection())
        return nullptr;
    return &m_entries[size_t(row)];
}

void PendingResultsWindow::storeSelected()
{
    const PendingResult* e = selected();
    if (!e)
        return;
    const PendingResult entry = *e;
    if (m_database.isEmpty())
        return;
    // Kept for a database the server names otherwise: the user knows
    // whether this is that one, restored or moved. The record must still be
    // the same, as always.
    if (entry.database != m_database &&
        !dialogs().question(QStringLiteral("Pendências da Plataforma"),
                            QStringLiteral("Este resultado foi guardado para o banco de dados "
                                           "%1, que o servidor não reconhece como o aberto agora "
                                           "(outro banco de dados, ou este restaurado ou movido). "
                                           "Gravar no registro deste banco de dados (%2) o que a "
                                           "plataforma respondeu?")
                                .arg(entry.databaseName, entry.description)))
        return;
    if (entry.confirmFirst &&
        !dialogs().question(QStringLiteral("Pendências da Plataforma"),
                            QStringLiteral("A versão anterior do programa não anotou o que "
                                           "identifica este registro (%1). Confira no painel da "
                                           "plataforma que o ID %2 é dele antes de gravar. "
                                           "Gravar no registro o que a plataforma respondeu?")
                                .arg(entry.description, entry.platformId)))
        return;
    KeptResult result;
    try {
        result = storeKeptResult(*dm, entry);
    } catch (const Failure& error) {
        keptResults().setLastFailure(entry.id, error.message());
        refresh();
        throw;
    }
    if (result == KeptResult::Conflict &&
        dialogs().question(QStringLiteral("Pendências da Plataforma"),
                           QStringLiteral("Outra estação gravou outros valores da plataforma "
                                          "neste registro (%1). Gravar por cima deles o que a "
                                          "plataforma respondeu a esta operação?")
                               .arg(entry.description)))
        result = storeKeptResult(*dm, entry, true);
    if (result == KeptResult::Gone || result == KeptResult::Conflict)
        keptResults().setLastFailure(entry.id, keptReason(result));
    refresh();
    switch (result) {
    case KeptResult::Stored:
    case KeptResult::AlreadyStored:
        dialogs().notice(QStringLiteral("Gravado no registro.\r\r") + entry.successText +
                         entry.platformId);
        break;
    case KeptResult::Gone:
        dialogs().notice(QStringLiteral("O registro não existe mais (ou a sua chave é agora de "
                                        "outro registro); o resultado continua guardado até ser "
                                        "descartado."));
        break;
    case KeptResult::Conflict:
        break;
    }
}

void PendingResultsWindow::discardSelected()
{
    const PendingResult* e = selected();
    if (!e)
        return;
    if (!dialogs().question(QStringLiteral("Descartar"),
                            QStringLiteral("Descartar o que a plataforma respondeu a \"%1\" de "
                                           "%2 (ID: %3)? O registro ficará sem esses valores, e "
                                           "isto não pode ser desfeito.")
                                .arg(e->operation, e->description, e->platformId)))
        return;
    keptResults().remove(e->id);
    refresh();
}

void PendingResultsWindow::copySelected()
{
    if (const PendingResult* e = selected())
        QGuiApplication::clipboard()->setText(keptResultText(*e));
}
