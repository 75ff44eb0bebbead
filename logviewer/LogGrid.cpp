/*
 * Builds the log grid's pieces: a heading whose viewport is shortened at the bottom so that line
 * edits laid under its sections form a filter bar, a model that adds heading pictures and drops
 * tooltips, a delegate that paints cells as push buttons, and a set of drawn sort arrows. The
 * header's section and geometry signals all end in AdjustPositions, which lays each box under its
 * section. The bar has no height and no boxes until SetFilterColumns has run.
 */
#include "LogGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace logviewer {

// --- filter bar ------------------------------------------------------------------------------

FilterHeader::FilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    // Each change of a section's size or order, or of the header's geometry, lays the boxes out
    // again.
    connect(this, &QHeaderView::sectionResized, this, &FilterHeader::AdjustPositions);
    connect(this, &QHeaderView::sectionMoved, this, &FilterHeader::AdjustPositions);
    connect(this, &QHeaderView::geometriesChanged, this, &FilterHeader::AdjustPositions);
}

void FilterHeader::SetFilterColumns(int count, const QList<int>& without)
{
    // The old boxes are deleted, and a null entry stands for a column without a box, so that the
    // list's index is always the column.
    qDeleteAll(m_cells);
    m_cells.clear();
    for (int col = 0; col < count; ++col) {
        if (without.contains(col)) {
            m_cells.append(nullptr);
            continue;
        }
        auto* cell = new QLineEdit(this);
        cell->setObjectName(QStringLiteral("FilterCell%1").arg(col));
        cell->setFrame(false);
        cell->setStyleSheet(QStringLiteral("QLineEdit { background: #fbfbea; border: 1px solid #d4d4d4; }"));
        cell->installEventFilter(this);
        // textEdited is raised only by the user's edits, so the clear() in ClearText reports no
        // change.
        connect(cell, &QLineEdit::textEdited, this, [this, col] { emit FilterChanged(col); });
        cell->show();
        m_cells.append(cell);
    }
    // Gives the bar its height and places the new boxes.
    updateGeometries();
}

QLineEdit* FilterHeader::Cell(int col) const
{
    return col >= 0 && col < m_cells.size() ? m_cells.at(col) : nullptr;
}

QString FilterHeader::Text(int col) const
{
    const QLineEdit* cell = Cell(col);
    return cell ? cell->text() : QString();
}

void FilterHeader::ClearText(int col)
{
    if (QLineEdit* cell = Cell(col))
        cell->clear();
}

int FilterHeader::HeadingHeight() const
{
    return QHeaderView::sizeHint().height();
}

QSize FilterHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // The first box's height is taken as the bar's height; with no boxes the hint is the heading's
    // alone.
    for (const QLineEdit* cell : m_cells)
        if (cell) {
            size.setHeight(size.height() + cell->sizeHint().height());
            break;
        }
    return size;
}

void FilterHeader::updateGeometries()
{
    int barHeight = 0;
    for (const QLineEdit* cell : m_cells)
        if (cell) {
            barHeight = cell->sizeHint().height();
            break;
        }
    // The bottom margin keeps the heading sections in the upper part and leaves the strip below
    // them to the boxes.
    setViewportMargins(0, 0, 0, barHeight);
    QHeaderView::updateGeometries();
    AdjustPositions();
}

void FilterHeader::AdjustPositions()
{
    // HeadingHeight is the base hint without the bar, so the boxes start right under the sections.
    const int top = HeadingHeight();
    for (int col = 0; col < m_cells.size(); ++col) {
        QLineEdit* cell = m_cells.at(col);
        if (!cell)
            continue;
        // A box whose column is hidden or beyond the model's columns is hidden, not deleted, and
        // comes back when the column does.
        const bool shown = col < count() && !isSectionHidden(col);
        cell->setVisible(shown);
        if (shown)
            cell->setGeometry(sectionViewportPosition(col), top, sectionSize(col), cell->sizeHint().height());
    }
}

bool FilterHeader::eventFilter(QObject* watched, QEvent* event)
{
    const int col = m_cells.indexOf(qobject_cast<QLineEdit*>(watched));
    if (col >= 0 && event->type() == QEvent::FocusIn)
        emit FilterFocused(col);
    if (col >= 0 && event->type() == QEvent::KeyPress) {
        // Left to the grid, Tab would move its current cell and leave the caret where it is.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool other = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Shift+Tab may arrive as Backtab or as Tab with Shift held; Tab with Ctrl, Alt or Meta is
        // left to the base handling.
        const bool back = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (!other && (back || key->key() == Qt::Key_Tab)) {
            TabFrom(col, !back);
            return true;
        }
    }
    return QHeaderView::eventFilter(watched, event);
}

void FilterHeader::TabFrom(int col, bool next)
{
    auto* view = qobject_cast<QAbstractItemView*>(parentWidget());
    // Walks the columns in the order they stand on screen, starting next to col's, and skips those
    // without a box or hidden.
    for (int v = visualIndex(col) + (next ? 1 : -1); v >= 0 && v < count(); v += next ? 1 : -1) {
        const int to = logicalIndex(v);
        QLineEdit* cell = Cell(to);
        if (!cell || isSectionHidden(to))
            continue;
        if (view && view->model() && view->model()->rowCount() > 0)
            view->scrollTo(view->model()->index(std::max(0, view->currentIndex().row()), to));
        cell->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
    // Past the last cell or before the first: the window's own order names the control there
    // (the rows after the bar).
    focusNextPrevChild(next);
}

// --- model -----------------------------------------------------------------------------------

void LogGridModel::SetHeadingPicture(int col, const QIcon& picture)
{
    if (picture.isNull())
        m_pictures.remove(col);
    else
        m_pictures.insert(col, picture);
    emit headerDataChanged(Qt::Horizontal, col, col);
}

QVariant LogGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A column without a picture gets no decoration at all, whatever the base model would give for
    // it.
    if (orientation == Qt::Horizontal && role == Qt::DecorationRole)
        return m_pictures.contains(section) ? QVariant(m_pictures.value(section)) : QVariant();
    return platform::XArrayDBModel::headerData(section, orientation, role);
}

QVariant LogGridModel::data(const QModelIndex& index, int role) const
{
    // Cells never show a tooltip.
    if (role == Qt::ToolTipRole)
        return {};
    return platform::XArrayDBModel::data(index, role);
}

// --- button column ---------------------------------------------------------------------------

void ButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionButton button;
    // Inset by one pixel so that neighbouring buttons keep a gap; the button is always drawn
    // enabled and raised, whatever the cell's selection or focus.
    button.rect = option.rect.adjusted(1, 1, -1, -1);
    button.text = index.data(Qt::DisplayRole).toString();
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    button.fontMetrics = option.fontMetrics;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

// --- pictures --------------------------------------------------------------------------------

ImageList::ImageList()
{
    // Draws one 16-pixel triangle per direction: ascending has its apex at (8,4) over a base from
    // (3,11) to (13,11); descending is the same mirrored, base at y=5 and apex at (8,12).
    for (const bool ascending : {true, false}) {
        QPixmap pixmap(m_size, m_size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath triangle;
        if (ascending) {
            triangle.moveTo(m_size / 2.0, 4);
            triangle.lineTo(m_size - 3, m_size - 5);
            triangle.lineTo(3, m_size - 5);
        } else {
            triangle.moveTo(3, 5);
            triangle.lineTo(m_size - 3, 5);
            triangle.lineTo(m_size / 2.0, m_size - 4);
        }
        triangle.closeSubpath();
        painter.fillPath(triangle, QColor(40, 70, 140));
        painter.end();
        m_pictures.insert(ascending ? QStringLiteral("ImgSortAsc") : QStringLiteral("ImgSortDesc"), QIcon(pixmap));
    }
}

int ImageList::Width(const QString& key) const
{
    // 16 for a key drawn in the constructor, 0 for any other, so an unknown picture takes no room.
    return m_pictures.contains(key) ? m_size : 0;
}

}  // namespace logviewer
