/*
 * Builds and keeps the nodes of a field tree: each node owns its EntryInfo, sits in its parent's
 * doubly linked child list, and sits in an encode chain held by its top node in creation order.
 * Nodes that call AddDependency become watchers of that chain, sorted by creation order, and every
 * ancestor counts them in dependentsBelow_. SetValue and CallRethinkFunction end in
 * PropagateChange, which matches each changed lower-cased path against the watchers' patterns and
 * reevaluates the matches. It queues the paths of the changed ones in turn and finally reports the
 * handled paths to the root's OnMessage. Entries and dependency lists are allocated through
 * ECRecycler, and a failed construction unlinks whatever it had joined.
 */
#include "edid/ec_entry.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "edid/ec_pool.h"
#include "edid/ec_text.h"
#include "platform/cp1252_wide.h"

namespace {

// Shared path of every ECT_EVENT_ONLY node; WildcardMatch rejects any text starting with its
// character, so such nodes never match a dependency pattern or FindNode.
const wchar_t kEventOnlyPath[] = L"\u00a7";

using EntryStorage = ECRecycler<ECEntry>;

// The two lists threaded through the nodes (the chain, the children) as one
// doubly linked list of head and tail through the members Prev and Next.
template <ECEntry *ECEntry::*Prev, ECEntry *ECEntry::*Next>
void Append(ECEntry *node, ECEntry *&head, ECEntry *&tail)
{
    node->*Prev = tail;
    node->*Next = nullptr;
    if (tail)
        tail->*Next = node;
    else
        head = node;
    tail = node;
}

template <ECEntry *ECEntry::*Prev, ECEntry *ECEntry::*Next>
void Unlink(ECEntry *node, ECEntry *&head, ECEntry *&tail)
{
    if (node->*Prev)
        node->*Prev->*Next = node->*Next;
    else
        head = node->*Next;
    if (node->*Next)
        node->*Next->*Prev = node->*Prev;
    else
        tail = node->*Prev;
    // Clearing the node's own links matters: Build's cleanup and RemChild take a set Prev as proof
    // that a node is still linked.
    node->*Prev = nullptr;
    node->*Next = nullptr;
}

// The path of node into path (its storage reused).
void PathOf(const ECEntry *node, std::wstring &path)
{
    if (node->Info->Flags & ECT_EVENT_ONLY) {
        path.assign(kEventOnlyPath);
        return;
    }
    // One string of the final length, filled from the node up to the root.
    size_t length = 0;
    for (const ECEntry *n = node; n; n = n->Parent)
        length += n->PathComponent().size() + (n->Parent ? 1 : 0);
    // Prefilled with "/" so only components are written, right to left: for ":", "a", "b" the
    // length is 1 + 2 + 2 = 5, "b" lands at 4, "a" at 2, ":" at 0, giving ":/a/b".
    path.assign(length, L'/');
    size_t end = length;
    for (const ECEntry *n = node; n; n = n->Parent) {
        const std::wstring_view c = n->PathComponent();
        end -= c.size();
        std::copy(c.begin(), c.end(), path.begin() + static_cast<std::ptrdiff_t>(end));
        if (n->Parent)
            --end; // the "/" already in place
    }
}

// The path of node, lower-cased, into out (its storage reused).
void LowerPathOf(const ECEntry *node, std::wstring &out)
{
    PathOf(node, out);
    // Lower-casing lets PropagateChange spot duplicate paths by exact string comparison, while
    // matching itself ignores case anyway.
    for (wchar_t &ch : out)
        ch = ECLowerChar(ch);
}

// Buffers of the dependency engine, kept from one change to the next. A
// Rethink may set values and so start the engine inside itself: one set per
// depth.
struct PropagationScratch {
    std::vector<std::wstring> work; // paths, handled ones first
    size_t used = 0;                // work[0..used) are this change's
    std::wstring changed;
    std::wstring path;
    std::wstring log; // the change log's text
};

class ScratchLease {
public:
    // Takes the scratch set of the current nesting depth, creating it the first time that depth is
    // reached, so a PropagateChange started inside a Rethink never overwrites its caller's
    // buffers; only used is reset, the strings keep their storage.
    ScratchLease()
    {
        if (depth_ == shelf_.size())
            shelf_.push_back(std::make_unique<PropagationScratch>());
        scratch_ = shelf_[depth_++].get();
        scratch_->used = 0;
    }
    ~ScratchLease() { --depth_; }
    ScratchLease(const ScratchLease &) = delete;
    ScratchLease &operator=(const ScratchLease &) = delete;
    PropagationScratch &operator*() const { return *scratch_; }

private:
    PropagationScratch *scratch_;
    // Sets are heap-held, so a push_back at a deeper level never moves a set an outer lease points
    // to; thread_local gives each thread its own shelf and depth.
    static inline thread_local std::vector<std::unique_ptr<PropagationScratch>> shelf_;
    static inline thread_local size_t depth_ = 0;
};

} // namespace

void ECDependencies::push_back(ECLabel pattern)
{
    if (count_ < kInline)
        inline_[count_] = std::move(pattern);
    else
        more_.push_back(std::move(pattern));
    ++count_;
}

void *ECDependencies::operator new(size_t size)
{
    return ECRecycler<ECDependencies>::Take(size);
}

void ECDependencies::operator delete(void *p, size_t size) noexcept
{
    ECRecycler<ECDependencies>::Give(p, size);
}

void ECChain::push_back(ECEntry *node)
{
    Append<&ECEntry::chainPrev_, &ECEntry::chainNext_>(node, head_, tail_);
    // Orders only increase and are never reused, so comparing them gives creation order even after
    // nodes leave the chain.
    node->chainOrder_ = nextOrder_++;
    ++count_;
}

void ECChain::erase(ECEntry *node)
{
    Unlink<&ECEntry::chainPrev_, &ECEntry::chainNext_>(node, head_, tail_);
    --count_;
    // A watched node also leaves the watcher list, so propagation never reaches a node that is
    // gone.
    if (node->watched_) {
        watchers_.erase(std::find(watchers_.begin(), watchers_.end(), node));
        node->watched_ = false;
    }
}

void ECChain::Watch(ECEntry *node)
{
    if (node->watched_)
        return;
    // A block has a handful of dependent nodes: one allocation, not several.
    if (watchers_.empty())
        watchers_.reserve(32);
    watchers_.insert(std::lower_bound(watchers_.begin(), watchers_.end(), node, &ECChain::Earlier), node);
    node->watched_ = true;
}

bool ECChain::Earlier(const ECEntry *a, const ECEntry *b)
{
    return a->chainOrder_ < b->chainOrder_;
}

ECEntry *ECChain::WatcherAfter(uint64_t order) const
{
    auto at = std::upper_bound(watchers_.begin(), watchers_.end(), order,
                               [](uint64_t o, const ECEntry *n) { return o < n->chainOrder_; });
    return at == watchers_.end() ? nullptr : *at;
}

ECEntry *ECChain::WatcherAfter(const ECEntry *watcher, size_t &at) const
{
    // The remembered index is trusted only while it still holds this watcher; after a Rethink
    // deleted or added watchers, the watcher is found again by binary search on its order.
    if (at >= watchers_.size() || watchers_[at] != watcher) {
        const auto found = std::lower_bound(watchers_.begin(), watchers_.end(), watcher, &ECChain::Earlier);
        at = static_cast<size_t>(found - watchers_.begin());
        // A watcher that left the list is followed by the one in its place.
        if (found == watchers_.end() || *found != watcher)
            return found == watchers_.end() ? nullptr : *found;
    }
    // Example: orders [3, 7, 9] with at 1 on 7; once 7 is erased the list is [3, 9], the search
    // lands on 9 at index 1 and returns it; the next call sees 9 at 1 and steps past the end,
    // giving null.
    return ++at < watchers_.size() ? watchers_[at] : nullptr;
}

void *ECEntry::operator new(size_t size)
{
    return EntryStorage::Take(size);
}

void ECEntry::operator delete(void *p, size_t size) noexcept
{
    EntryStorage::Give(p, size);
}

ECEntry::ECEntry(ECTreeView *tree, ECEntry *parent, EntryInfo *info, uint8_t *data, int param,
                 ECRethinkFn rethink)
{
    Build(tree, parent, info, data, param, std::move(rethink));
}

ECEntry::ECEntry(ECTreeView *tree, ECEntry *parent, EntryInfo *info, uint8_t *data, int param)
{
    // Ownership of info passes with the call, so it is deleted here, as Build never ran to take
    // it.
    if (!parent) {
        delete info;
        throw ECException("Tried Constructing Root node with child node constructor");
    }
    Build(tree, parent, info, data, param, nullptr);
}

void ECEntry::Build(ECTreeView *tree, ECEntry *parent, EntryInfo *info, uint8_t *data, int param,
                    ECRethinkFn &&rethink)
{
    // owned frees the info (or the default one made here) if any step throws; release hands it to
    // Info, which the destructor deletes.
    std::unique_ptr<EntryInfo> owned(info ? info : new EntryInfo);
    Param = param;
    Data = data;
    Parent = parent;
    Rethink = std::move(rethink);

    // Without a getter the node is a group summarised by SummaryGetter, and its flags are
    // replaced, not added to.
    if (!owned->Getter) {
        owned->Getter = [this](int p, uint8_t *d, EntryInfo *i) { return SummaryGetter(p, d, i); };
        owned->Flags = ECT_GROUP | ECT_READ_ONLY;
    }
    if (!owned->Setter)
        owned->Flags |= ECT_READ_ONLY;
    Info = owned.get();

    // Undo whatever joined the tree when a later step fails, so the tree
    // never keeps a half-built node.
    try {
        if (parent && (parent->Info->Flags & ECT_EVENT_ONLY))
            throw ECException("AddChild(): Tried to create childs for ECT_EVENT_ONLY entry");
        if (tree && !(Info->Flags & ECT_EVENT_ONLY)) {
            tree_ = tree;
            TreeItem = tree->AddItem(parent ? parent->TreeItem : nullptr, Info->Name.view(), this);
        }
        if (parent) {
            parent->AddChild(this);
            // Every node under one top node shares the top's chain; the parent's chainRoot_ is
            // used when set, otherwise its top node is searched for.
            ECEntry *root = parent->chainRoot_ ? parent->chainRoot_ : parent->TopNode();
            root->EncodeChain->push_back(this);
            chainRoot_ = root;
        } else {
            EncodeChain = std::make_unique<Chain>();
            EncodeChain->push_back(this);
            chainRoot_ = this;
        }
        ReadValue();
    } catch (...) {
        if (chainRoot_) {
            chainRoot_->EncodeChain->erase(this);
            chainRoot_ = nullptr;
        }
        // RemChild only when AddChild linked the node (first child or with a previous sibling),
        // since RemChild throws for an unlinked child.
        if (parent && (parent->firstChild_ == this || prevSibling_))
            parent->RemChild(this);
        if (TreeItem)
            tree_->DeleteItem(TreeItem);
        TreeItem = nullptr;
        EncodeChain.reset();
        throw;
    }
    owned.release();
}

ECEntry::~ECEntry() noexcept(false)
{
    // Failures from the chain check or RemChild are kept here and thrown only after the whole
    // cleanup has run.
    std::string failure;
    // Each child's destructor unlinks it from this node, which advances firstChild_ until none are
    // left.
    while (firstChild_)
        delete firstChild_; // removes itself from the children
    if (chainRoot_) {
        chainRoot_->EncodeChain->erase(this);
        chainRoot_ = nullptr;
    }
    if (!Parent) {
        if (EncodeChain && !EncodeChain->empty())
            failure = "ECEntry::~ECEntry(): Encode Chain not empty as expected";
        EncodeChain.reset();
    } else {
        try {
            Parent->RemChild(this);
        } catch (const ECException &e) {
            failure = e.what();
        }
    }
    if (Dependencies) {
        for (ECEntry *above = Parent; above; above = above->Parent)
            --above->dependentsBelow_;
        Dependencies.reset();
    }
    if (TreeItem && tree_)
        tree_->DeleteItem(TreeItem);
    TreeItem = nullptr;
    delete Info;
    Info = nullptr;
    // Never throw while another exception unwinds: that would terminate.
    if (!failure.empty() && std::uncaught_exceptions() == 0)
        throw ECException(failure);
}

void ECEntry::AddDependency(ECLabel pattern)
{
    // Only the first pattern raises dependentsBelow_ in every ancestor, so ReevaluateAll can skip
    // subtrees without dependent nodes; the destructor lowers them again.
    if (!Dependencies) {
        Dependencies = std::make_unique<ECDependencies>();
        for (ECEntry *above = Parent; above; above = above->Parent)
            ++above->dependentsBelow_;
    }
    Dependencies->push_back(std::move(pattern));
    if (chainRoot_)
        chainRoot_->EncodeChain->Watch(this);
}

void ECEntry::ReadValue()
{
    // A getter may rename its node; the tree is told only then.
    const uint32_t renames = Info->Name.Changes();
    Info->LastValue = Info->Getter(Param, Data, Info);
    // Name.Changes() counts renames, so comparing it before and after the getter detects a rename
    // without comparing text.
    if (Info->Name.Changes() != renames && TreeItem && tree_)
        tree_->SetItemText(TreeItem, Info->Name.view());
}

ECVariant ECEntry::GetValue()
{
    ReadValue();
    return Info->LastValue;
}

void ECEntry::SetValue(ECVariant v)
{
    if (!Info->Setter)
        return;
    Info->LastValue = v;
    Info->Setter(Param, Data, Info, v);
    ReadValue();
    // Nodes flagged ECT_RETHINK_ON_SET start no propagation here; CallRethinkFunction propagates
    // after running its rethink.
    if (!(Info->Flags & ECT_RETHINK_ON_SET))
        PropagateChange();
}

void ECEntry::CallRethinkFunction()
{
    if (!Rethink)
        throw ECException("CallRethinkFunction(): No rethink function specified for this entry");
    Rethink(this);
    PropagateChange();
}

// Returns whether node's value counts as changed; source is the node whose change started the
// pass, or null from ReevaluateAll, which skips the self-dependency check.
bool ECEntry::Reevaluate(ECEntry *node, ECEntry *source)
{
    if (node == source)
        throw ECException("Internal error: Node depending on itself:\r\n" + kv::wideToCp1252(node->GetPath()));
    if ((node->Info->Flags & ECT_RETHINK_ON_DEPEND) && node->Rethink)
        node->Rethink(node);
    EntryInfo *info = node->Info;
    if (info->Flags & ECT_REWRITE_ON_DEPEND) {
        // Read, write back, read again; the first value is moved aside for
        // the comparison, as setters never read LastValue (ec_variant.h).
        node->ReadValue();
        if (!info->Setter)
            return false;
        const ECVariant before = std::move(info->LastValue);
        info->Setter(node->Param, node->Data, info, before);
        node->ReadValue();
        return !info->LastValue.SameAs(before);
    }
    // Compare nodes count as changed only when the reread value differs from the last one; nodes
    // with neither flag always count as changed.
    if (info->Flags & ECT_COMPARE_ON_DEPEND) {
        ECVariant previous = info->LastValue;
        node->ReadValue();
        return !info->LastValue.SameAs(previous);
    }
    node->ReadValue();
    return true;
}

// Breadth-first: from this node's path, each handled path is matched against every watcher's
// patterns, and each watcher that reevaluates as changed queues its own path unless it is already
// pending.
void ECEntry::PropagateChange()
{
    ECEntry *root = TopNode();
    Chain &chain = *root->EncodeChain;
    // Paths still to handle are work[next..used); handled ones stay in
    // front and make the change log.
    ScratchLease lease;
    PropagationScratch &scratch = *lease;
    std::vector<std::wstring> &work = scratch.work;
    size_t &used = scratch.used;
    auto push = [&](const std::wstring &path) {
        if (used == work.size())
            work.emplace_back();
        work[used++].assign(path);
    };
    LowerPathOf(this, scratch.path);
    push(scratch.path);
    size_t next = 0;
    std::wstring &changed = scratch.changed;
    std::wstring &path = scratch.path;

    auto sendChangeLog = [&]() {
        if (!root->OnMessage)
            return;
        // Each handled path once, in the order first handled.
        auto firstTime = [&](size_t i) {
            const auto at = work.begin() + static_cast<std::ptrdiff_t>(i);
            return std::find(work.begin(), at, *at) == at;
        };
        size_t distinct = 0;
        // Counting stops at two, as only "more than one" matters: a change that moved nothing but
        // the node itself sends no log. Handled ["a", "b", "a"] gives a log of "a" then "b".
        for (size_t i = 0; i < next && distinct < 2; ++i)
            distinct += firstTime(i);
        if (distinct <= 1)
            return;
        std::wstring &text = scratch.log;
        text.clear();
        // Only handled paths (before next) are logged; paths still pending when the pass limit
        // stops the loop are left out.
        for (size_t i = 0; i < next; ++i)
            if (firstTime(i))
                text.append(L"Changed value: ").append(work[i]).append(L"\r\n");
        root->OnMessage(EC_MSG_CHANGE_LOG, text);
    };

    try {
        int passes = 0;
        while (next < used) {
            if (++passes > EC_PROPAGATION_PASS_LIMIT) {
                if (root->OnMessage)
                    root->OnMessage(EC_MSG_ERROR,
                                    L"Dependency iteration count has exceeded 1000 iterations! "
                                    L"Probable cause is looped dependency.");
                break;
            }
            changed.assign(work[next++]);

            // Only nodes with dependencies can react. A Rethink may delete
            // the children of the node it runs on and create new ones: the
            // walk goes by creation order, so it survives that, and it stops
            // before nodes created during this pass.
            const uint64_t last = chain.NextOrder();
            size_t at = 0;
            for (ECEntry *node = chain.WatcherAfter(0); node && node->chainOrder_ < last;
                 node = chain.WatcherAfter(node, at)) {
                for (size_t k = 0; k < node->Dependencies->size(); ++k) {
                    if (!MatchPattern((*node->Dependencies)[k], changed))
                        continue;
                    if (!Reevaluate(node, this))
                        continue;
                    LowerPathOf(node, path);
                    // Only pending paths are searched: a path already handled can be queued again,
                    // so a dependency loop keeps queueing until the pass limit stops it.
                    const auto pending = work.begin() + static_cast<std::ptrdiff_t>(next);
                    const auto end = work.begin() + static_cast<std::ptrdiff_t>(used);
                    if (std::find(pending, end, path) == end)
                        push(path);
                }
            }
        }
    } catch (...) {
        // The log of what was handled is sent even when a setter or rethink throws, before the
        // exception goes on.
        sendChangeLog();
        throw;
    }
    sendChangeLog();
}

void ECEntry::ReevaluateAll()
{
    // Depth-first: a child's descendants are reevaluated before the child itself, and a child that
    // changes starts a full propagation; a null child means the list shrank during the walk.
    const int count = ChildCount();
    for (int i = 0; i < count; ++i) {
        ECEntry *child = GetChild(i);
        if (!child)
            break;
        if (!child->Dependencies && child->dependentsBelow_ == 0)
            continue;
        child->ReevaluateAll();
        if (child->Dependencies && !child->Dependencies->empty() && Reevaluate(child, nullptr))
            child->PropagateChange();
    }
}

void ECEntry::DeleteChilds()
{
    // Stops at the first child flagged ECT_RETHINK_ON_DEPEND; children before it are already
    // deleted when the exception leaves.
    while (ECEntry *child = firstChild_) {
        if (child->Info->Flags & ECT_RETHINK_ON_DEPEND)
            throw ECException("DeleteChilds() failed: ECT_RETHINK_ON_DEPEND set for a node "
                              "subject for deletion on codec tree change");
        delete child;
    }
}

void ECEntry::AddChild(ECEntry *child)
{
    if (Info->Flags & ECT_EVENT_ONLY)
        throw ECException("AddChild(): Tried to create childs for ECT_EVENT_ONLY entry");
    Append<&ECEntry::prevSibling_, &ECEntry::nextSibling_>(child, firstChild_, lastChild_);
    ++childCount_;
}

void ECEntry::RemChild(ECEntry *child)
{
    if (!firstChild_)
        throw ECException("RemChild() called on object having no childred");
    // A node counts as linked when it is the first child, or has a previous sibling and this node
    // as parent; Unlink clears the links, so a removed node fails this test.
    const bool linked = child && (child == firstChild_ || (child->prevSibling_ && child->Parent == this));
    if (!linked)
        throw ECException("RemChild() failed: Child does not exist");
    Unlink<&ECEntry::prevSibling_, &ECEntry::nextSibling_>(child, firstChild_, lastChild_);
    --childCount_;
    cursor_ = nullptr;
}

void ECEntry::RemEncodeChain(ECEntry *node)
{
    ECEntry *root = TopNode();
    // The node must belong to this tree's chain; it stays in the child list and only stops being
    // encoded and watched.
    if (!node || node->chainRoot_ != root || !root->EncodeChain)
        throw ECException("RemEncodeChain() failed: Encoder does not exist");
    root->EncodeChain->erase(node);
    node->chainRoot_ = nullptr;
}

ECEntry *ECEntry::GetChild(int i) const
{
    if (i < 0 || i >= childCount_)
        return nullptr;
    // Start from whichever of first, last and the last found is nearest.
    ECEntry *node = firstChild_;
    int at = 0;
    // Example: 10 children, cursor at 6, i = 9: the cursor is 3 steps away, fewer than 9 from the
    // start, but the last child is 0 steps away, so the walk starts at the last child.
    if (cursor_ && std::abs(i - cursorIndex_) < i) {
        node = cursor_;
        at = cursorIndex_;
    }
    if (childCount_ - 1 - i < std::abs(i - at)) {
        node = lastChild_;
        at = childCount_ - 1;
    }
    for (; at < i; ++at)
        node = node->nextSibling_;
    for (; at > i; --at)
        node = node->prevSibling_;
    cursor_ = node;
    cursorIndex_ = i;
    return node;
}

ECEntry *ECEntry::TopNode() const
{
    const ECEntry *node = this;
    while (node->Parent)
        node = node->Parent;
    return const_cast<ECEntry *>(node);
}

std::wstring ECEntry::GetPath() const
{
    std::wstring path;
    PathOf(this, path);
    return path;
}

void ECEntry::GetPath(std::wstring &path) const
{
    PathOf(this, path);
}

ECEntry *ECEntry::FindNode(const std::wstring &pattern) const
{
    // Nodes are tried in chain order by full path, case-insensitively and with "*" not crossing
    // "/"; the first match wins, and a tree without a chain finds nothing.
    const ECEntry *root = TopNode();
    if (!root->EncodeChain)
        return nullptr;
    std::wstring path;
    for (ECEntry *node : *root->EncodeChain) {
        PathOf(node, path);
        if (WildcardMatch(pattern, path, false))
            return node;
    }
    return nullptr;
}

bool ECEntry::WildcardMatch(std::wstring_view pattern, std::wstring_view text, bool deep)
{
    // By pointer: this runs for every watcher's pattern on every change.
    const wchar_t *p = pattern.data();
    const wchar_t *const pEnd = p + pattern.size();
    const wchar_t *t = text.data();
    const wchar_t *const tEnd = t + text.size();
    if (t != tEnd && *t == kEventOnlyPath[0])
        return false;
    const wchar_t *starP = nullptr;
    const wchar_t *starT = nullptr;
    while (t < tEnd) {
        if (p < pEnd && *p == L'*') {
            if (deep && p + 1 == pEnd)
                return true;
            starP = p++;
            starT = t;
            continue;
        }
        if (p < pEnd && (*p == L'?' || ECLowerChar(*p) == ECLowerChar(*t))) {
            ++p;
            ++t;
            continue;
        }
        // Let the most recent "*" take one more character, never a "/".
        if (starP && *starT != L'/') {
            t = ++starT;
            p = starP + 1;
            continue;
        }
        return false;
    }
    while (p < pEnd && *p == L'*')
        ++p;
    return p == pEnd;
}

bool ECEntry::MatchPattern(std::wstring_view pattern, std::wstring_view path)
{
    // A lone "*" is not deep; a pattern like "*x*" is, letting its last star span "/".
    bool deep = pattern.size() > 1 && pattern[0] == L'*';
    return WildcardMatch(pattern, path, deep);
}

void ECEntry::SendMessage(int level, const std::wstring &text)
{
    if (OnMessage)
        OnMessage(level, text);
    else
        PassMessageUp(level, text);
}

void ECEntry::PassMessageUp(int level, const std::wstring &text)
{
    // Skips this node's own handler and goes straight to the root's; a root without a handler
    // drops the message.
    ECEntry *root = TopNode();
    if (root->OnMessage)
        root->OnMessage(level, text);
}
