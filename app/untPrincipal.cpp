#include "app/untPrincipal.h"

#include "app/pendingresultswindow.h"
#include "app/untLogin.h"
#include "cedente/untCedente.h"
#include "conta/untConta.h"
#include "controls/application.h"
#include "controls/dialogs.h"
#include "controls/guard.h"
#include "controls/icons.h"
#include "convenio/untConvenio.h"
#include "data/errors.h"
#include "data/untDM.h"
#include "history/historywindow.h"
#include "platform/pendingresults.h"
#include "version.h"

#include <algorithm>

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

TfrmPrincipal::TfrmPrincipal(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Trevalo - "));
    setWindowIcon(Icons::boleto());

    menCadastro = menuBar()->addMenu(QStringLiteral("&Cadastro"));
    menCadastro->setObjectName(QStringLiteral("menCadastro"));
    menCadCedente = menCadastro->addAction(QStringLiteral("&Cedente"));
    menCadCedente->setObjectName(QStringLiteral("menCadCedente"));
    menCadConta = menCadastro->addAction(QStringLiteral("C&onta"));
    menCadConta->setObjectName(QStringLiteral("menCadConta"));
    menCadConvenio = menCadastro->addAction(QStringLiteral("Con&vênio"));
    menCadConvenio->setObjectName(QStringLiteral("menCadConvenio"));
    windowMenu = menuBar()->addMenu(QStringLiteral("&Janela"));
    windowMenu->setObjectName(QStringLiteral("windowMenu"));
    cascadeAction = new QAction(QStringLiteral("&Cascata"), this);
    cascadeAction->setObjectName(QStringLiteral("cascadeAction"));
    tileAction = new QAction(QStringLiteral("&Lado a Lado"), this);
    tileAction->setObjectName(QStringLiteral("tileAction"));
    connect(windowMenu, &QMenu::aboutToShow, this, guard([this] { fillWindowMenu(); }));
    Sistema1 = menuBar()->addMenu(QStringLiteral("&Sistema"));
    Sistema1->setObjectName(QStringLiteral("Sistema1"));
    pendingResultsAction = Sistema1->addAction(QStringLiteral("&Pendências da Plataforma"));
    pendingResultsAction->setObjectName(QStringLiteral("pendingResultsAction"));
    historyAction = Sistema1->addAction(QStringLiteral("&Histórico da Plataforma"));
    historyAction->setObjectName(QStringLiteral("historyAction"));
    Sair1 = Sistema1->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));

    panelFerramentas = addToolBar(QStringLiteral("Ferramentas"));
    panelFerramentas->setObjectName(QStringLiteral("panelFerramentas"));
    panelFerramentas->setMovable(false);
    panelFerramentas->setFloatable(false);
    panelFerramentas->toggleViewAction()->setEnabled(false);
    btnEmissaoBoleto = new QToolButton(panelFerramentas);
    btnEmissaoBoleto->setObjectName(QStringLiteral("btnEmissaoBoleto"));
    btnEmissaoBoleto->setText(QStringLiteral("&Emissão de Boletos"));
    btnEmissaoBoleto->setIcon(Icons::boleto());
    btnEmissaoBoleto->setIconSize(QSize(24, 24));
    // Beside its picture: the workspace keeps the height.
    btnEmissaoBoleto->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnEmissaoBoleto->setAutoRaise(true);
    panelFerramentas->addWidget(btnEmissaoBoleto);

    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea);
    fillWindowMenu();

    const int widths[] = {1, 3, 3, 1};
    for (int i = 0; i < 4; ++i) {
        StatusBarPanels[i] = new QLabel(this);
        StatusBarPanels[i]->setObjectName(QStringLiteral("StatusBarPanel%1").arg(i));
        if (i < 3)
            StatusBarPanels[i]->setAlignment(Qt::AlignCenter);
        StatusBarPanels[i]->setFrameShape(QFrame::StyledPanel);
        StatusBarPanels[i]->setFrameShadow(QFrame::Sunken);
        statusBar()->addWidget(StatusBarPanels[i], widths[i]);
    }
    statusBar()->setSizeGripEnabled(true);

    setListWindowFactories([](QWidget* p) -> QWidget* { return new TfrmCedente(p); },
                           [](QWidget* p) -> QWidget* { return new TfrmConta(p); },
                           [](QWidget* p) -> QWidget* { return new TfrmConvenio(p); });

    connect(menCadCedente, &QAction::triggered, this, guard([this] { menCadCedenteClick(); }));
    connect(menCadConta, &QAction::triggered, this, guard([this] { menCadContaClick(); }));
    connect(menCadConvenio, &QAction::triggered, this, guard([this] { menCadConvenioClick(); }));
    connect(btnEmissaoBoleto, &QToolButton::clicked, this,
            guard([this] { btnEmissaoBoletoClick(); }));
    connect(Sair1, &QAction::triggered, this, guard([this] { Sair1Click(); }));
    connect(historyAction, &QAction::triggered, this, guard([this] {
                HistoryWindow window(this, *dm);
                window.exec();
            }));
    connect(pendingResultsAction, &QAction::triggered, this,
            guard([this] { showPendingResults(); }));
    connect(cascadeAction, &QAction::triggered, this,
            guard([this] { mdiArea->cascadeSubWindows(); }));
    connect(tileAction, &QAction::triggered, this, guard([this] { mdiArea->tileSubWindows(); }));

    resize(1024, 700);
    guarded([this] { FormCreate(); });
}

void TfrmPrincipal::setListWindowFactories(WindowFactory cedente, WindowFactory conta,
                                           WindowFactory convenio)
{
    m_cedenteFactory = std::move(cedente);
    m_contaFactory = std::move(conta);
    m_convenioFactory = std::move(convenio);
}

void TfrmPrincipal::FormCreate()
{
    versao = QStringLiteral(TREVALO_VERSION);
}

void TfrmPrincipal::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Runs once the event loop is running, so that a failed login can end it.
    QTimer::singleShot(0, this, guard([this] { FormShow(); }));
}

// "Quarta-Feira, 10 de Dezembro de 2025": day and year are cut from the date
// written in the short date format, whatever separator the locale uses.
QString TfrmPrincipal::dateText()
{
    const FormatSettings& format = applicationFormatSettings();
    return dm->DiadaSemana(today()) + QStringLiteral(", ") + format.formatDate(today()).mid(0, 2) +
           QStringLiteral(" de ") + dm->MesExtenso(today()) + QStringLiteral(" de ") +
           format.formatDate(today()).mid(6, 4);
}

void TfrmPrincipal::FormShow()
{
    setWindowTitle(windowTitle() + QStringLiteral(" versão: ") + versao);

    auto* frmLogin = new TfrmLogin(this);
    frmLogin->exec();

    StatusBarPanels[2]->setText(QStringLiteral("Usuário: ") + dm->qrUsuarioNOME->AsString());
    applicationFormatSettings() = dm->FormatoDiaMesAno;
    StatusBarPanels[1]->setText(dateText());
    // What the platform did while its result could not be stored, stored
    // now; what still cannot be is named.
    if (acesso)
        storeKeptResults(*dm, &dialogs(), {}, true);
}

void TfrmPrincipal::showPendingResults()
{
    PendingResultsWindow window(this);
    window.exec();
}

void TfrmPrincipal::openListWindow(const QString& name, QPointer<QWidget>& reference,
                                   const WindowFactory& factory)
{
    if (findChild<QWidget*>(name) && reference) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(reference->parentWidget())) {
            sub->showNormal();
            mdiArea->setActiveSubWindow(sub);
        }
        reference->raise();
        reference->setFocus();
        return;
    }
    QWidget* window = factory(nullptr);
    window->setObjectName(name);
    window->setAttribute(Qt::WA_DeleteOnClose);
    reference = window;
    const QSize wanted = window->size();
    // Its place among those open before it.
    const QPoint place = placeForNewWindow();
    QMdiSubWindow* sub = mdiArea->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // As large as the window wants, within the workspace, less the room
    // the cascade takes.
    const QSize frame = sub->sizeHint() - window->sizeHint();
    const QSize size = (wanted + frame).expandedTo(sub->minimumSizeHint());
    window->show();
    const QSize area = mdiArea->viewport()->size();
    sub->setGeometry(
        QRect(place, size.boundedTo(QSize(area.width() - place.x(), area.height() - place.y()))
                         .expandedTo(sub->minimumSizeHint())));
    mdiArea->setActiveSubWindow(sub);
    // The keyboard goes with it, even from a button outside the workspace
    // (activation alone leaves the focus where it was), so its Alt keys work.
    window->setFocus();
}

QPoint TfrmPrincipal::placeForNewWindow() const
{
    // A step of a title bar's height and a little more.
    const int step = fontMetrics().height() + 14;
    const QList<QMdiSubWindow*> open = mdiArea->subWindowList();
    for (int i = 0;; ++i) {
        const QPoint place(i * step, i * step);
        const bool taken = std::any_of(open.begin(), open.end(), [&](QMdiSubWindow* w) {
            return (w->pos() - place).manhattanLength() < step;
        });
        if (!taken || i >= int(open.size()))
            return place;
    }
}

void TfrmPrincipal::fillWindowMenu()
{
    windowMenu->clear();
    windowMenu->addAction(cascadeAction);
    windowMenu->addAction(tileAction);
    const QList<QMdiSubWindow*> open = mdiArea->subWindowList();
    cascadeAction->setEnabled(!open.isEmpty());
    tileAction->setEnabled(!open.isEmpty());
    if (open.isEmpty())
        return;
    windowMenu->addSeparator();
    int number = 0;
    for (QMdiSubWindow* w : open) {
        ++number;
        QAction* item =
            windowMenu->addAction(QStringLiteral("&%1 %2").arg(number).arg(w->windowTitle()));
        item->setObjectName(QStringLiteral("windowMenuItem%1").arg(number));
        item->setCheckable(true);
        item->setChecked(w == mdiArea->activeSubWindow());
        connect(item, &QAction::triggered, this, guard([this, w = QPointer<QMdiSubWindow>(w)] {
                    if (!w)
                        return;
                    if (w->isMinimized())
                        w->showNormal();
                    mdiArea->setActiveSubWindow(w);
                }));
    }
}

void TfrmPrincipal::menCadCedenteClick()
{
    openListWindow(QStringLiteral("frmCedente"), frmCedente, m_cedenteFactory);
}

void TfrmPrincipal::menCadContaClick()
{
    openListWindow(QStringLiteral("frmConta"), frmConta, m_contaFactory);
}

void TfrmPrincipal::menCadConvenioClick()
{
    openListWindow(QStringLiteral("frmConvenio"), frmConvenio, m_convenioFactory);
}

void TfrmPrincipal::btnEmissaoBoletoClick()
{
    dialogs().notice(QStringLiteral("Cadastre pelo menos um convênio para Emissão de Boletos."));
}

void TfrmPrincipal::Sair1Click()
{
    close();
}

void TfrmPrincipal::FormClose()
{
    if (!dialogs().question(QStringLiteral("Sair do sistema"),
                            QStringLiteral("Deseja realmente sair do sistema?")))
        throw SilentAbort();
    Application::Terminate();
}

void TfrmPrincipal::closeEvent(QCloseEvent* event)
{
    if (Application::Terminated()) {
        event->accept();
        return;
    }
    // Closed unless the user says No (or the question itself fails).
    event->ignore();
    guarded([&] {
        FormClose();
        event->accept();
    });
}
