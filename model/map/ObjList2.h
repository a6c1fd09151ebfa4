#pragma once
// The list of one kind of map object, keeping one layer of the map grid in step with its
// contents: after every change the layer is rebuilt, so the grid always answers what stands on
// a cell.
//
// Elements live in the nodes of a std::list and never move, so the pointers that the grid and
// the callers of find and object_at keep stay valid until the element is removed. The map must
// outlive its lists.
//
// An element class T offers:
// - a default and a copy constructor;
// - a load constructor (recordset, rules catalogue) or (recordset, rules catalogue, database)
//   that throws CStringError for a row that is not valid;
// - get_area(): its cells on the map, right and bottom exclusive;
// and two free functions found by argument lookup:
// - ObjList2OrdersBefore(a, b): a goes strictly before b;
// - ObjList2Matches(element, key).
#include "model/map/MapScenario.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

#include <algorithm>
#include <list>
#include <string>
#include <type_traits>

class CGlobalTypes;

// The order rules of the map-object lists.
inline bool OrdersBeforeByRowThenColumn(const CPoint& a, const CPoint& b)
{
    return a.y < b.y || (a.y == b.y && a.x < b.x);
}
inline bool OrdersBeforeByColumn(const CPoint& a, const CPoint& b) { return a.x < b.x; }

template <typename T, typename Key, int Layer>
class CObjList2 {
    static_assert(Layer >= 0 && Layer < mslCount, "a map-object list keeps one of the map's layers");

public:
    using Elements = std::list<T>;
    using iterator = typename Elements::iterator;
    using const_iterator = typename Elements::const_iterator;
    static constexpr int layer = Layer;

    explicit CObjList2(CMapScenario* map) : m_map(map)
    {
        if (!m_map)
            throw CStringError("CObjList2 ctor");
    }
    // The grid must not keep pointers to the elements that go with the list.
    virtual ~CObjList2() { m_map->clear_layer(Layer); }
    CObjList2(const CObjList2&) = delete;
    CObjList2& operator=(const CObjList2&) = delete;

    // A grid lookup, valid because every change re-registers the layer.
    virtual T* object_at(const CPoint& cell) const
    {
        return static_cast<T*>(m_map->object_at(cell, Layer));
    }

    virtual T* find(const Key& key) const
    {
        auto it = find_node(key);
        return it == m_elements.end() ? nullptr : const_cast<T*>(&*it);
    }

    // The arguments are ignored: the whole layer is rebuilt.
    virtual void register_layer(const T* /*object*/, const CRect& /*oldArea*/, const CRect& /*newArea*/)
    {
        rebuild_layer();
    }

    // Inserts a copy after every element it does not order before. An element whose area leaves
    // the map is refused: nothing may be registered outside the grid.
    virtual void insert(const T& element)
    {
        check_on_map(element, "CObjList2::insert: object outside the map");
        insert_ordered(element);
        rebuild_layer();
    }

    virtual void remove(const Key& key)
    {
        auto it = find_node(key);
        if (it == m_elements.end())
            throw CStringError("CObjList2::remove");
        m_elements.erase(it);
        rebuild_layer();
    }

    // Adds one element per row of the query; true when any was added. The rows are read whole
    // before anything is added, so a row that is refused leaves the list and its layer as they
    // were. Database errors pass on as CDaoException; a refused row throws its element's text.
    virtual bool load(CDaoDatabase& db, const std::string& sql, const CGlobalTypes& globals)
    {
        Elements rows;
        {
            CDaoRecordset rs(&db);
            rs.Open(dbOpenSnapshot, sql, dbForwardOnly);
            while (!rs.IsEOF()) {
                if constexpr (std::is_constructible_v<T, const CDaoRecordset&, const CGlobalTypes&,
                                                      CDaoDatabase&>)
                    rows.emplace_back(rs, globals, db);
                else
                    rows.emplace_back(rs, globals);
                check_on_map(rows.back(), "CObjList2::load: object outside the map");
                rs.MoveNext();
            }
            rs.Close();
        }
        const size_t before = m_elements.size();
        for (const T& e : rows)
            insert_ordered(e);
        rebuild_layer();
        return m_elements.size() > before;
    }

    // The node of the first element whose key matches; end() when none does.
    virtual iterator find_node(const Key& key)
    {
        return std::find_if(m_elements.begin(), m_elements.end(),
                            [&](const T& e) { return ObjList2Matches(e, key); });
    }
    const_iterator find_node(const Key& key) const
    {
        return std::find_if(m_elements.begin(), m_elements.end(),
                            [&](const T& e) { return ObjList2Matches(e, key); });
    }

    CMapScenario& get_map() const { return *m_map; }
    iterator begin() { return m_elements.begin(); }
    iterator end() { return m_elements.end(); }
    const_iterator begin() const { return m_elements.begin(); }
    const_iterator end() const { return m_elements.end(); }
    size_t size() const { return m_elements.size(); }
    bool empty() const { return m_elements.empty(); }

protected:
    void insert_ordered(const T& element)
    {
        auto at = std::find_if(m_elements.begin(), m_elements.end(),
                               [&](const T& x) { return ObjList2OrdersBefore(element, x); });
        m_elements.insert(at, element);
    }

    void rebuild_layer()
    {
        m_map->clear_layer(Layer);
        for (T& e : m_elements)
            m_map->set_layer_in_rect(e.get_area(), Layer, &e);
    }

    void check_on_map(const T& element, const char* text) const
    {
        if (!m_map->is_rect_inside(element.get_area()))
            throw CStringError(text);
    }

    CMapScenario* m_map;
    Elements m_elements;
};
