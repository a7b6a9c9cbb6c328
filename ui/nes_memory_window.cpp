// The hardware model's memory window (see nes_memory_window.h).
#include "ui/nes_memory_window.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "session/debugger.h"
#include "ui/nes_player.h"

namespace {

constexpr int Row_Bytes = 16;
const char* const Space_Captions[nes::Memory_Space_Count] = {"CPU", "PPU", "OAM", "Palette",
                                                             "PRG-ROM", "CHR", "PRG-RAM", "Battery RAM"};

QString Hex(unsigned value, int digits) { return QStringLiteral("%1").arg(value, digits, 16, QChar('0')).toUpper(); }

bool Parse_Hex(QString text, unsigned& value) {
    text = text.trimmed();
    if (text.startsWith('$')) text.remove(0, 1);
    else if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) text.remove(0, 2);
    bool ok = false;
    value = text.toUInt(&ok, 16);
    return ok && !text.isEmpty();
}

}  // namespace

// ---- The model -----------------------------------------------------------------------

Nes_Memory_Model::Nes_Memory_Model(Nes_Player& player, QObject* parent) : QAbstractTableModel(parent), Player(player) {
    Set_Space(nes::Memory_Space::Cpu);
}

uint8_t Nes_Memory_Model::Peek(uint32_t address) const {
    ++Reads;
    return Player.Session().Console().Peek_Memory(Shown, address);
}

// Rows read afresh, nothing marked in them.
void Nes_Memory_Model::Read_Rows(int first, int last) {
    const uint32_t end = std::min(Bytes, uint32_t(last + 1) * Row_Bytes);
    for (uint32_t a = uint32_t(first) * Row_Bytes; a < end; ++a) Before[a] = Now[a] = Peek(a);
}

void Nes_Memory_Model::Set_Space(nes::Memory_Space space) {
    beginResetModel();
    Shown = space;
    Bytes = Player.Loaded() ? uint32_t(Player.Session().Console().Memory_Size(space)) : 0;
    Now.assign(Bytes, 0);
    Before.assign(Bytes, 0);
    First_Shown = std::min(First_Shown, std::max(rowCount() - 1, 0));
    Last_Shown = std::min(Last_Shown, rowCount() - 1);
    if (Last_Shown >= First_Shown) Read_Rows(First_Shown, Last_Shown);
    Frozen_Here.clear();
    endResetModel();
}

void Nes_Memory_Model::Set_Shown_Rows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    if (first == First_Shown && last == Last_Shown) return;
    // Rows already shown keep their last frame; the others start now.
    for (int row = first; row <= last; ++row)
        if (row < First_Shown || row > Last_Shown) Read_Rows(row, row);
    First_Shown = first;
    Last_Shown = last;
}

void Nes_Memory_Model::Frame_Done(bool repaint) {
    const uint32_t size = Player.Loaded() ? uint32_t(Player.Session().Console().Memory_Size(Shown)) : 0;
    if (size != Bytes) {
        Set_Space(Shown);  // a new cartridge
        return;
    }
    if (Last_Shown < First_Shown) return;
    const uint32_t end = std::min(Bytes, uint32_t(Last_Shown + 1) * Row_Bytes);
    for (uint32_t a = uint32_t(First_Shown) * Row_Bytes; a < end; ++a) {
        Before[a] = Now[a];
        Now[a] = Peek(a);
    }
    if (repaint) emit dataChanged(index(First_Shown, 0), index(Last_Shown, Row_Bytes));
}

bool Nes_Memory_Model::Changed(uint32_t address) const {
    const int row = int(address / Row_Bytes);
    return address < Bytes && row >= First_Shown && row <= Last_Shown && Before[address] != Now[address];
}

bool Nes_Memory_Model::Frozen(uint32_t address) const {
    return std::binary_search(Frozen_Here.begin(), Frozen_Here.end(), address);
}

void Nes_Memory_Model::Set_Frozen(uint32_t address, bool on) {
    const auto at = std::lower_bound(Frozen_Here.begin(), Frozen_Here.end(), address);
    const bool there = at != Frozen_Here.end() && *at == address;
    if (on && !there) Frozen_Here.insert(at, address);
    if (!on && there) Frozen_Here.erase(at);
    const QModelIndex cell = index(int(address / Row_Bytes), int(address % Row_Bytes));
    emit dataChanged(cell, cell);
}

int Nes_Memory_Model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int((Bytes + Row_Bytes - 1) / Row_Bytes);
}

int Nes_Memory_Model::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Row_Bytes + 1; }

QVariant Nes_Memory_Model::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !Player.Loaded()) return {};
    const uint32_t row_start = uint32_t(index.row()) * Row_Bytes;
    if (index.column() == Row_Bytes) {
        if (role != Qt::DisplayRole) return {};
        QString text;
        for (uint32_t a = row_start; a < std::min(Bytes, row_start + Row_Bytes); ++a) {
            const uint8_t b = Peek(a);
            text += b >= 0x20 && b < 0x7F ? QChar(b) : QChar('.');
        }
        return text;
    }
    const uint32_t address = row_start + uint32_t(index.column());
    if (address >= Bytes) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return Hex(Peek(address), 2);
    case Qt::BackgroundRole:
        if (Frozen(address)) return QColor(170, 200, 255);
        if (Changed(address)) return QColor(255, 200, 160);
        return {};
    case Qt::ToolTipRole:
        return QStringLiteral("$%1 = $%2%3").arg(Hex(address, 4)).arg(Hex(Peek(address), 2))
            .arg(Frozen(address) ? QStringLiteral(" (frozen)") : QString());
    default: return {};
    }
}

QVariant Nes_Memory_Model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section < Row_Bytes ? Hex(unsigned(section), 1) : QStringLiteral("ASCII");
    return Hex(unsigned(section) * Row_Bytes, Bytes > 0x10000 ? 5 : 4);
}

Qt::ItemFlags Nes_Memory_Model::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < Row_Bytes) f |= Qt::ItemIsEditable;
    return f;
}

bool Nes_Memory_Model::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() >= Row_Bytes) return false;
    const uint32_t address = uint32_t(index.row()) * Row_Bytes + uint32_t(index.column());
    unsigned byte = 0;
    if (!Parse_Hex(value.toString(), byte) || byte > 0xFF) {
        Last_Problem = QStringLiteral("A byte is two hexadecimal digits (00-FF).");
        return false;
    }
    session::Debugger* d = Player.Debugger();
    if (!d || address >= Bytes || !d->Poke(Shown, address, uint8_t(byte))) {
        Last_Problem = QStringLiteral("$%1 of %2 cannot be written.").arg(Hex(address, 4))
                           .arg(QString::fromLatin1(Space_Captions[int(Shown)]));
        return false;
    }
    // A frozen byte keeps the value typed over it.
    if (Frozen(address)) d->Freeze(Shown, address, uint8_t(byte));
    Last_Problem.clear();
    Before[address] = Now[address] = Peek(address);  // the player's own edit is no change to show
    emit dataChanged(index, this->index(index.row(), Row_Bytes));
    return true;
}

// ---- The window ----------------------------------------------------------------------

Nes_Memory_Window::Nes_Memory_Window(Nes_Player& player, QWidget* owner)
    : QWidget(owner, Qt::Window), Player(player) {
    setWindowTitle(QStringLiteral("Memory (NES hardware)"));
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Model = new Nes_Memory_Model(player, this);
    Space_Box = new QComboBox(this);
    for (const char* caption : Space_Captions) Space_Box->addItem(QString::fromLatin1(caption));
    Go_To = new QLineEdit(this);
    Go_To->setPlaceholderText(QStringLiteral("go to (hex)"));
    Search = new QLineEdit(this);
    Search->setPlaceholderText(QStringLiteral("bytes, e.g. A9 12"));
    Search_Button = new QPushButton(QStringLiteral("Find Next"), this);
    Freeze_Button = new QPushButton(QStringLiteral("Freeze / Thaw"), this);
    View = new QTableView(this);
    View->setModel(Model);
    View->setFont(mono);
    // Columns as wide as their text, so the sixteen bytes and their letters fit side by side.
    const QFontMetrics metrics(mono);
    View->horizontalHeader()->setMinimumSectionSize(1);
    for (int column = 0; column < Row_Bytes; ++column) View->setColumnWidth(column, metrics.horizontalAdvance(QStringLiteral("000")) + 4);
    View->setColumnWidth(Row_Bytes, metrics.horizontalAdvance(QString(Row_Bytes + 2, QChar('W'))));
    View->horizontalHeader()->setStretchLastSection(true);
    View->verticalHeader()->setFont(mono);
    View->verticalHeader()->setDefaultSectionSize(View->fontMetrics().height() + 4);
    View->setSelectionMode(QAbstractItemView::SingleSelection);
    Status = new QLabel(this);
    Status->setWordWrap(true);

    auto* bar = new QHBoxLayout;
    bar->addWidget(Space_Box);
    bar->addWidget(Go_To);
    bar->addWidget(Search, 1);
    bar->addWidget(Search_Button);
    bar->addWidget(Freeze_Button);
    auto* all = new QVBoxLayout(this);
    all->addLayout(bar);
    all->addWidget(View, 1);
    all->addWidget(Status);
    resize(720, 560);

    connect(Space_Box, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (session::Debugger* d = Player.Debugger()) d->Unfreeze_All();  // their marks go with the space shown
        Model->Set_Space(nes::Memory_Space(i));
        Status->clear();
    });
    connect(Go_To, &QLineEdit::returnPressed, this, [this] {
        unsigned address = 0;
        if (!Parse_Hex(Go_To->text(), address) || !Go(address))
            Status->setText(QStringLiteral("\"%1\" is not an address of this memory (it has $%2 bytes).")
                                .arg(Go_To->text().trimmed()).arg(Hex(Model->Size(), 4)));
    });
    connect(Search, &QLineEdit::returnPressed, this, [this] { Find_Next(); });
    connect(Search_Button, &QPushButton::clicked, this, [this] { Find_Next(); });
    connect(Freeze_Button, &QPushButton::clicked, this, [this] { Toggle_Freeze(); });
    connect(Model, &QAbstractItemModel::dataChanged, this, [this] {
        if (!Model->Last_Problem.isEmpty()) Status->setText(Model->Last_Problem);
    });
    connect(&Player, &Nes_Player::Frame_Shown, this, [this] {
        if (!isVisible()) return;
        Follow_View();
        // A byte being typed keeps its text: the view would put the byte back into the editor.
        const QWidget* focus = QApplication::focusWidget();
        Model->Frame_Done(!(focus && focus != View && View->isAncestorOf(focus)));
    });
    connect(View->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Follow_View(); });
    connect(&Player, &Nes_Player::Debugger_Renewed, this, [this] { Model->Set_Space(Model->Space()); });
}

void Nes_Memory_Window::showEvent(QShowEvent* event) {
    if (event->spontaneous()) return QWidget::showEvent(event);  // a window un-minimised
    Player.Hold_Debugger(this, true);
    Model->Set_Space(Model->Space());
    QWidget::showEvent(event);
}

void Nes_Memory_Window::hideEvent(QHideEvent* event) {
    if (event->spontaneous()) return QWidget::hideEvent(event);  // minimised, still open
    if (session::Debugger* d = Player.Debugger()) d->Unfreeze_All();
    Model->Set_Space(Model->Space());
    Player.Hold_Debugger(this, false);
    QWidget::hideEvent(event);
}

// The rows the view shows now (a screenful from the top before it is laid out).
void Nes_Memory_Window::Follow_View() {
    const int height = View->viewport()->height();
    int first = View->rowAt(0);
    int last = View->rowAt(height - 1);
    if (first < 0) first = 0;
    if (last < 0) last = first + height / std::max(View->verticalHeader()->defaultSectionSize(), 1) + 1;
    Model->Set_Shown_Rows(first, last);
}

void Nes_Memory_Window::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Follow_View();
}

bool Nes_Memory_Window::Go(uint32_t address) {
    if (address >= Model->Size()) return false;
    const QModelIndex cell = Model->index(int(address / Row_Bytes), int(address % Row_Bytes));
    View->setCurrentIndex(cell);
    View->scrollTo(cell, QAbstractItemView::PositionAtCenter);
    Status->clear();
    return true;
}

bool Nes_Memory_Window::Selected(uint32_t& address) const {
    const QModelIndex cell = View->currentIndex();
    if (!cell.isValid() || cell.column() >= Row_Bytes) return false;
    address = uint32_t(cell.row()) * Row_Bytes + uint32_t(cell.column());
    return address < Model->Size();
}

bool Nes_Memory_Window::Find_Next() {
    QString text = Search->text();
    text.remove(' ');
    std::vector<uint8_t> wanted;
    bool ok = text.size() % 2 == 0 && !text.isEmpty();
    for (int i = 0; ok && i < text.size(); i += 2) {
        const unsigned b = text.mid(i, 2).toUInt(&ok, 16);
        wanted.push_back(uint8_t(b));
    }
    if (!ok) {
        Status->setText(QStringLiteral("Search for bytes in hexadecimal, two digits each (A9 12)."));
        return false;
    }
    const nes::Console& console = Player.Session().Console();
    const uint32_t size = Model->Size();
    uint32_t from = 0;
    if (Selected(from)) ++from;
    // From after the selection to the end, then from the start: the whole memory once.
    for (uint32_t n = 0; n < size; ++n) {
        const uint32_t at = (from + n) % size;
        if (at + wanted.size() > size) continue;
        size_t i = 0;
        while (i < wanted.size() && console.Peek_Memory(Model->Space(), at + uint32_t(i)) == wanted[i]) ++i;
        if (i == wanted.size()) {
            Go(at);
            Status->setText(QStringLiteral("Found at $%1.").arg(Hex(at, 4)));
            return true;
        }
    }
    Status->setText(QStringLiteral("Those bytes are nowhere in this memory."));
    return false;
}

void Nes_Memory_Window::Toggle_Freeze() {
    session::Debugger* d = Player.Debugger();
    uint32_t address = 0;
    if (!d || !Selected(address)) {
        Status->setText(QStringLiteral("Choose a byte to freeze first."));
        return;
    }
    if (Model->Frozen(address)) {
        d->Unfreeze(Model->Space(), address);
        Model->Set_Frozen(address, false);
        Status->setText(QStringLiteral("$%1 thawed.").arg(Hex(address, 4)));
        return;
    }
    const uint8_t value = Player.Session().Console().Peek_Memory(Model->Space(), address);
    if (!d->Freeze(Model->Space(), address, value)) {
        Status->setText(QStringLiteral("$%1 cannot be frozen (the registers at $2000-$5FFF never are).")
                            .arg(Hex(address, 4)));
        return;
    }
    Model->Set_Frozen(address, true);
    Status->setText(QStringLiteral("$%1 frozen at $%2.").arg(Hex(address, 4)).arg(Hex(value, 2)));
}
