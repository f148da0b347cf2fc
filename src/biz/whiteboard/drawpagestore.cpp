/*
 * Keeps each page's units in a list of raw pointers and tracks the loss of drawings with one
 * counter shared by all pages. A removing operation stamps its page, or m_clearedAt for the whole
 * store, with the raised count; removals() reads the stamps back and addReceived() uses them to
 * limit its log lines. Both undo methods turn a page into records, let WbUndoChain choose
 * positions among them and pass those to removeAt(). A pointer obtained from units() dangles once
 * a removal deletes its unit.
 */
#include "biz/whiteboard/drawpagestore.h"

#include "biz/whiteboard/drawunit.h"
#include "biz/whiteboard/wbundochain.h"
#include "utility/logtext.h"

#include <QtDebug>
#include <algorithm>

DrawPageStore::~DrawPageStore()
{
    clear();
}

void DrawPageStore::add(int page, DrawLayer* unit)
{
    if (!unit)
        return;
    m_pages[page].append(unit);
}

// Takes ownership in both outcomes: after a refusal the unit is already deleted, so the caller
// must not touch it again.
bool DrawPageStore::addReceived(int page, DrawLayer* unit, int maxUnits)
{
    if (!unit)
        return false;
    if (unitCount(page) < maxUnits) {
        m_pages[page].append(unit);
        return true;
    }
    const quint64 removed = removals(page);
    auto logged = m_fullLogged.find(page);
    if (logged == m_fullLogged.end() || logged.value() != removed) {
        qWarning().noquote() << QStringLiteral(
            "page %1 holds %2 drawings, the most it keeps: received drawings dropped (first from %3)")
                                    .arg(page + 1)
                                    .arg(maxUnits)
                                    .arg(LogText::cut(unit->uid()));
        m_fullLogged[page] = removed;
    }
    delete unit;
    return false;
}

QVector<DrawLayer*> DrawPageStore::units(int page) const
{
    return m_pages.value(page);
}

quint64 DrawPageStore::removals(int page) const
{
    // A page without a stamp reads as 0, so m_clearedAt wins until the page has a later removal of
    // its own: clear() at count 5 and clearPage() at 7 give 7.
    return qMax(m_pageRemovals.value(page), m_clearedAt);
}

int DrawPageStore::unitCount(int page) const
{
    return m_pages.value(page).size();
}

namespace {
bool sameDrawing(const DrawLayer& a, const DrawLayer& b)
{
    if (a.uid() != b.uid() || a.color() != b.color())
        return false;
    const auto* strokeA = dynamic_cast<const DrawCurveUnit*>(&a);
    const auto* strokeB = dynamic_cast<const DrawCurveUnit*>(&b);
    // A stroke compared with a text box ends here as different, since only one of the two casts
    // succeeds.
    if (strokeA || strokeB) {
        return strokeA && strokeB && strokeA->penWidth() == strokeB->penWidth()
            && strokeA->points() == strokeB->points();
    }
    const auto* textA = dynamic_cast<const TextUnit*>(&a);
    const auto* textB = dynamic_cast<const TextUnit*>(&b);
    return textA && textB && textA->text() == textB->text() && textA->rect() == textB->rect()
        && textA->fontSize() == textB->fontSize() && textA->fontFamily() == textB->fontFamily();
}
} // namespace

bool DrawPageStore::holdsSame(int page, const DrawLayer& unit) const
{
    const auto found = m_pages.constFind(page);
    if (found == m_pages.cend())
        return false;
    return std::any_of(
        found->cbegin(), found->cend(), [&unit](const DrawLayer* held) { return sameDrawing(*held, unit); });
}

void DrawPageStore::clearPage(int page)
{
    const QVector<DrawLayer*> units = m_pages.take(page);
    qDeleteAll(units);
    m_pageRemovals[page] = ++m_removals;
}

void DrawPageStore::clear()
{
    for (const QVector<DrawLayer*>& units : qAsConst(m_pages))
        qDeleteAll(units);
    m_pages.clear();
    m_pageRemovals.clear();
    // The new count is higher than every earlier stamp and every mark in m_fullLogged, so the page
    // stamps can be dropped and a page that fills up again logs its refusal anew.
    m_clearedAt = ++m_removals;
}

void DrawPageStore::removeUserUnits(const QString& uid, int page)
{
    auto it = m_pages.find(page);
    if (it == m_pages.end())
        return;
    // Counted even when uid owns nothing here; an equal count still proves that nothing was lost.
    m_pageRemovals[page] = ++m_removals;
    QVector<DrawLayer*>& units = it.value();
    // Runs backwards so that taking a unit out does not shift those still to be checked.
    for (int i = units.size() - 1; i >= 0; --i) {
        if (units.at(i)->uid() == uid)
            delete units.takeAt(i);
    }
    if (units.isEmpty())
        m_pages.erase(it);
}

void DrawPageStore::removeAt(int page, const QVector<int>& indices)
{
    auto it = m_pages.find(page);
    if (it == m_pages.end())
        return;
    m_pageRemovals[page] = ++m_removals;
    QVector<int> sorted = indices;
    // Highest index first: for {1, 3}, taking 3 leaves 1 in place. Indices must be distinct,
    // because a repeated one would also delete the unit that moved into the gap.
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    QVector<DrawLayer*>& units = it.value();
    for (int index : qAsConst(sorted)) {
        if (index >= 0 && index < units.size())
            delete units.takeAt(index);
    }
    if (units.isEmpty())
        m_pages.erase(it);
}

namespace {
// One record per unit in the same order, so an index into the records is also an index into the
// page.
QVector<WbDrawRecord> records(const QVector<DrawLayer*>& units)
{
    QVector<WbDrawRecord> out;
    out.reserve(units.size());
    for (const DrawLayer* unit : units) {
        if (const auto* stroke = dynamic_cast<const DrawUnit*>(unit))
            out.append(WbDrawRecord::stroke(unit->uid(), stroke->points()));
        else
            out.append(WbDrawRecord::text(unit->uid()));
    }
    return out;
}
} // namespace

bool DrawPageStore::undoOwn(int page, const QString& localUid)
{
    const int index = WbUndoChain::localUndo(records(units(page)), localUid);
    if (index < 0)
        return false;
    removeAt(page, {index});
    return true;
}

int DrawPageStore::undoRemote(int page, const QString& localUid, const QString& senderUid)
{
    if (senderUid.isEmpty())
        return 0; // an undo is only ever of its sender's own work
    const QVector<int> indices = WbUndoChain::remoteUndo(records(units(page)), localUid, senderUid);
    removeAt(page, indices);
    return indices.size();
}
