/*
 * obtable.h - the framework's small ordered map.
 *
 * TableAnyMap is one node of a tree of sorted fixed-size nodes keyed by an
 * unsigned 64-bit word; TablePtrMap<K,V,N> is the typed front end whose root
 * node lives inside the object that owns the table.
 *
 * A full node never splits: a key below its smallest key goes to the left
 * subtree, one above its largest to the right subtree, and a key that falls
 * inside its range takes its place in the node and pushes the node's largest
 * key down into the right subtree.  So a node that has a child is full and
 * a child is never empty.  Entries are only added (or replaced) until the
 * whole table is cleared.
 *
 * Tables are filled [main-thread] (class set-up, object creation) and
 * read from the thread that holds the owning object's lock; they are not
 * safe for concurrent writers.
 */
#ifndef OBRIX_SOURCE_OBTABLE_H
#define OBRIX_SOURCE_OBTABLE_H

#include <cstdint>
#include <type_traits>

class TableAnyMap {
public:
    // One entry: key and untyped value.
    class Data {
    public:
        void Set(uint64_t k, void *v) {
            key = k;
            value = v;
        }
        void Value(void *v) { value = v; }
        uint64_t key;
        void *value;
    };

    // In-order walk (ascending keys) over the tree below a node.
    class iterator {
    public:
        iterator() : map(nullptr), ix(0) {}
        explicit iterator(const TableAnyMap &m) : map(&m), ix(0) { leftmost(); }
        explicit operator bool() const { return map && ix < map->n; }
        uint64_t key() const { return map->data[ix].key; }
        void *data() const { return map->data[ix].value; }
        iterator &operator++() {
            forward();
            return *this;
        }

    private:
        void leftmost() {
            while (map->left) map = map->left;
        }
        void forward();
        const TableAnyMap *map;
        int ix;
    };

protected:
    TableAnyMap(TableAnyMap *p, Data *dt)
        : data(dt), parent(p), left(nullptr), right(nullptr), n(0) {}

    // A new empty node below parent / destroys a node made by _newmap.
    virtual TableAnyMap *_newmap(TableAnyMap *parent) = 0;
    virtual void _delmap(TableAnyMap *map) = 0;

public:
    // The derived destructor has already released the subtrees.
    virtual ~TableAnyMap();
    // Destroys both subtrees; the node's own entry array stays.
    virtual void clear();

protected:
    // Adds or replaces; yields the previous value or null for a new key.
    void *insert(int tsize, uint64_t k, void *t);
    // The value under k, or null.
    void *find(int tsize, uint64_t k) const;

    Data *data;
    TableAnyMap *parent, *left, *right;
    int n;

private:
    // Index of k in this node, else where it would be inserted.
    int _tryix(uint64_t k) const;
    void *_set(int tsize, uint64_t k, void *t);
    void *_toleft(int tsize, uint64_t k, void *t);
    void *_toright(int tsize, uint64_t k, void *t);
    void *_init(uint64_t k, void *t) {
        data[0].Set(k, t);
        n = 1;
        return nullptr;
    }

    TableAnyMap(const TableAnyMap &) = delete;
    TableAnyMap &operator=(const TableAnyMap &) = delete;
};

// Keys and values convert to and from the untyped words of TableAnyMap: a
// pointer key is its address, an integer key its value.
namespace obrix_table_detail {
template <typename K>
inline uint64_t ToKey(K k, std::true_type /*pointer*/) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(k));
}
template <typename K>
inline uint64_t ToKey(K k, std::false_type) {
    return static_cast<uint64_t>(k);
}
template <typename K>
inline K FromKey(uint64_t k, std::true_type) {
    return reinterpret_cast<K>(static_cast<uintptr_t>(k));
}
template <typename K>
inline K FromKey(uint64_t k, std::false_type) {
    return static_cast<K>(k);
}
template <typename T>
inline void *ToPtr(T *v) {
    return const_cast<void *>(static_cast<const void *>(v));
}
}  // namespace obrix_table_detail

template <typename K, typename V, int N>
class TablePtrMap : TableAnyMap {
    static_assert(std::is_pointer<V>::value, "values are pointers");
    static_assert(N > 0, "node size");
    typedef std::is_pointer<K> kptr;

public:
    TablePtrMap() : TableAnyMap(nullptr, slots), count(0) {}
    ~TablePtrMap() override { TablePtrMap::clear(); }

    void clear() override {
        TableAnyMap::clear();
        count = 0;
    }

    int size() const { return count; }

    // Adds or replaces; yields the previous value or null.
    V insert(K k, V v) {
        V r = static_cast<V>(TableAnyMap::insert(
            N, obrix_table_detail::ToKey(k, kptr()),
            obrix_table_detail::ToPtr(v)));
        if (!r) ++count;
        return r;
    }

    V find(K k) const {
        return static_cast<V>(
            TableAnyMap::find(N, obrix_table_detail::ToKey(k, kptr())));
    }

    class iterator {
    public:
        iterator() {}
        explicit iterator(const TablePtrMap &m)
            : it(static_cast<const TableAnyMap &>(m)) {}
        explicit operator bool() const { return static_cast<bool>(it); }
        K key() const {
            return obrix_table_detail::FromKey<K>(it.key(), kptr());
        }
        V data() const { return static_cast<V>(it.data()); }
        iterator &operator++() {
            ++it;
            return *this;
        }

    private:
        TableAnyMap::iterator it;
    };

protected:
    // A child node: a whole typed node with its own entries.
    explicit TablePtrMap(TableAnyMap *p) : TableAnyMap(p, slots), count(0) {}

    TableAnyMap *_newmap(TableAnyMap *p) override { return new TablePtrMap(p); }
    void _delmap(TableAnyMap *map) override {
        delete static_cast<TablePtrMap *>(map);
    }

    int count;   // entries in the whole tree (kept on the root)
    Data slots[N];
};

#endif
