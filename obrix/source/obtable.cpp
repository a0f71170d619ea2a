// The framework's ordered map: sorted fixed-size nodes, full nodes never
// split (see obtable.h).
#include "obtable.h"

// The typed node's destructor has already cleared the subtrees (_delmap is
// abstract by the time this runs), so nothing is left to release here.
TableAnyMap::~TableAnyMap() {}

void TableAnyMap::clear()
{
    if (left) {
        _delmap(left);
        left = nullptr;
    }
    if (right) {
        _delmap(right);
        right = nullptr;
    }
    n = 0;
}

int TableAnyMap::_tryix(uint64_t k) const
{
    unsigned int lo = 0, hi = static_cast<unsigned int>(n);
    while (lo != hi) {
        const unsigned int mid = (lo + hi) / 2;
        const uint64_t dk = data[mid].key;
        if (k == dk) return static_cast<int>(mid);
        if (k < dk)
            hi = mid;
        else if (lo < mid)
            lo = mid;
        else
            return static_cast<int>(hi);
    }
    return static_cast<int>(lo);
}

void *TableAnyMap::_toleft(int tsize, uint64_t k, void *t)
{
    if (left) return left->_set(tsize, k, t);
    left = _newmap(this);
    return left->_init(k, t);
}

void *TableAnyMap::_toright(int tsize, uint64_t k, void *t)
{
    if (right) return right->_set(tsize, k, t);
    right = _newmap(this);
    return right->_init(k, t);
}

void *TableAnyMap::_set(int tsize, uint64_t k, void *t)
{
    if (n >= tsize) {
        if (k < data[0].key) return _toleft(tsize, k, t);
        if (data[tsize - 1].key < k) return _toright(tsize, k, t);
    }

    const int i = _tryix(k);
    if (i >= n) {
        // only when the node is not full: k is the new largest key
        data[n++].Set(k, t);
        return nullptr;
    }
    if (data[i].key == k) {
        void *old = data[i].value;
        data[i].Value(t);
        return old;
    }

    void *ret;
    if (n >= tsize) {
        // full: the largest key makes room by moving into the right subtree
        ret = _toright(tsize, data[tsize - 1].key, data[tsize - 1].value);
    } else {
        ++n;
        ret = nullptr;
    }
    for (int j = n - 1; j > i; --j) data[j] = data[j - 1];
    data[i].Set(k, t);
    return ret;
}

void *TableAnyMap::insert(int tsize, uint64_t k, void *t)
{
    if (n) return _set(tsize, k, t);
    data[0].Set(k, t);
    n = 1;
    return nullptr;
}

void *TableAnyMap::find(int tsize, uint64_t k) const
{
    const TableAnyMap *m = this;
    if (!m->n) return nullptr;
    while (m) {
        if (m->n >= tsize) {
            if (k < m->data[0].key) {
                m = m->left;
                continue;
            }
            if (k > m->data[m->n - 1].key) {
                m = m->right;
                continue;
            }
        }
        const int i = m->_tryix(k);
        return (i < m->n && m->data[i].key == k) ? m->data[i].value : nullptr;
    }
    return nullptr;
}

void TableAnyMap::iterator::forward()
{
    if (++ix < map->n) return;
    if (map->right) {
        map = map->right;
        leftmost();
        ix = 0;
        return;
    }
    // climb until we leave a left subtree; at the root ix stays at n
    for (;;) {
        const TableAnyMap *p = map->parent;
        if (!p) {
            ix = map->n;
            return;
        }
        if (p->left == map) {
            map = p;
            ix = 0;
            return;
        }
        map = p;
        ix = p->n;
    }
}
