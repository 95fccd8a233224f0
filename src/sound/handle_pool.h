// A pool of nodes that hands out 32-bit handles id << 16 | serial (-1: none). Free nodes sit in
// a free list, handed-out nodes in a used list in allocation order; a node's serial grows each
// time it is freed or stolen, so a stale handle no longer finds it. Kept nodes are never stolen.
// Filled at creation and then sealed; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Prelk::Game::Sound {

inline constexpr int32_t kNoHandle = -1;
// Ids stay below 0xFFFF, so no live handle equals -1.
inline constexpr uint32_t kHandlePoolMaxNodes = 0xFFFF;

template <typename Payload>
class HandlePool {
public:
    struct Node {
        uint16_t id = 0;
        uint16_t serial = 0;
        int32_t keep = 0;
        Node* prev = nullptr;
        Node* next = nullptr;
        Payload payload{};
    };

    // False once sealed or full.
    bool Add(const Payload& payload) {
        if (sealed_ != 0 || count_ >= kHandlePoolMaxNodes) return false;
        auto node = std::make_unique<Node>();
        node->id = static_cast<uint16_t>(count_++);
        node->payload = payload;
        Append(free_, node.get());
        nodes_.push_back(std::move(node));
        return true;
    }
    void Seal() { sealed_ = 1; }
    // Every node's serial, before any handle is given out.
    void SetInitialSerial(uint16_t serial) {
        for (auto& node : nodes_) node->serial = serial;
    }
    uint32_t GetCount() const { return count_; }

    // A free node, else the oldest non-kept used node stolen (serial + 1); -1 when every node
    // is used and kept.
    int32_t Alloc(int32_t keep) {
        Node* node = free_.head;
        if (node != nullptr) {
            Unlink(free_, node);
            node->keep = keep == 1 ? 1 : 0;
            Append(used_, node);
            return HandleOf(node);
        }
        for (node = used_.head; node != nullptr && node->keep != 0; node = node->next) {}
        if (node == nullptr) return kNoHandle;
        Unlink(used_, node);
        Append(used_, node);
        ++node->serial;
        node->keep = keep == 1 ? 1 : 0;
        return HandleOf(node);
    }

    Payload* Find(int32_t handle) {
        Node* node = FindNode(handle);
        return node != nullptr ? &node->payload : nullptr;
    }
    bool IsKept(int32_t handle) {
        Node* node = FindNode(handle);
        return node != nullptr && node->keep != 0;
    }

    // 1 when freed; 0 for an unknown handle or, without force, a kept one. The freed node is
    // reused first.
    int32_t Free(int32_t handle, bool force) {
        Node* node = FindNode(handle);
        if (node == nullptr || (node->keep != 0 && !force)) return 0;
        FreeNode(node);
        return 1;
    }

    // Calls fn(handle, payload&, keep) for every used node in used-list order; fn may free the
    // node it is given.
    template <typename Fn>
    void ForEachUsed(Fn&& fn) {
        for (Node* node = used_.head; node != nullptr;) {
            Node* next = node->next;
            fn(HandleOf(node), node->payload, node->keep != 0);
            node = next;
        }
    }

    // Every used node gets serial + 1 and keep 0 and joins the free list.
    void ReleaseAll() {
        while (used_.head != nullptr) FreeNodeAtTail(used_.head);
    }

private:
    struct List {
        Node* head = nullptr;
        Node* tail = nullptr;
    };

    static int32_t HandleOf(const Node* node) {
        return static_cast<int32_t>(uint32_t{node->id} << 16 | node->serial);
    }
    Node* FindNode(int32_t handle) {
        if (handle == kNoHandle) return nullptr;
        for (Node* node = used_.head; node != nullptr; node = node->next)
            if (HandleOf(node) == handle) return node;
        return nullptr;
    }
    static void Append(List& list, Node* node) {
        node->prev = list.tail;
        node->next = nullptr;
        if (list.tail != nullptr)
            list.tail->next = node;
        else
            list.head = node;
        list.tail = node;
    }
    static void PushFront(List& list, Node* node) {
        node->prev = nullptr;
        node->next = list.head;
        if (list.head != nullptr)
            list.head->prev = node;
        else
            list.tail = node;
        list.head = node;
    }
    static void Unlink(List& list, Node* node) {
        if (node->prev != nullptr)
            node->prev->next = node->next;
        else
            list.head = node->next;
        if (node->next != nullptr)
            node->next->prev = node->prev;
        else
            list.tail = node->prev;
        node->prev = node->next = nullptr;
    }
    void FreeNode(Node* node) {
        Unlink(used_, node);
        PushFront(free_, node);
        ++node->serial;
        node->keep = 0;
    }
    void FreeNodeAtTail(Node* node) {
        Unlink(used_, node);
        Append(free_, node);
        ++node->serial;
        node->keep = 0;
    }

    List free_;
    List used_;
    uint32_t count_ = 0;
    int32_t sealed_ = 0;
    std::vector<std::unique_ptr<Node>> nodes_;
};

}  // namespace Prelk::Game::Sound
