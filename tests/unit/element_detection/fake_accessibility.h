/*
 * Plays the platform's accessibility service from a tree kept in one vector, where a node's index
 * is its id and links are indices. Tests build the tree with FakeTree::add and list the top nodes
 * in window_nodes; FakeAccessibility then hands out FakeElement views, each just a tree reference
 * and an id. A step to a parent or child makes a new view, so the tree has to outlive them all.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"

namespace tarn::element_detection::testing {

// An accessibility tree as plain nodes; elements are views of them.
struct FakeNode {
    std::optional<platform::AccessibleExtents> extents;
    std::optional<std::string> name;
    std::optional<std::string> role = "panel";
    int parent = -1;
    std::vector<int> children;
};

class FakeTree {
  public:
    // The parent must already be in the tree, or be -1 for a root. Extents, name and role are all
    // set, the name possibly to an empty string; clear the node's field afterwards to fake an
    // element that does not answer.
    int add(int parent, platform::AccessibleExtents extents, std::string role = "panel",
            std::string name = {}) {
        nodes.push_back({extents, std::move(name), std::move(role), parent, {}});
        const int id = static_cast<int>(nodes.size()) - 1;
        if (parent >= 0) nodes[parent].children.push_back(id);
        return id;
    }

    std::vector<FakeNode> nodes;
    // Ids in the order extents() was called. child_at_point reads the nodes directly and leaves no
    // trace here.
    std::vector<int> extents_asked;
};

class FakeElement final : public platform::AccessibleElement {
  public:
    FakeElement(FakeTree& tree, int id) : tree_(tree), id_(id) {}

    std::optional<platform::AccessibleExtents> extents() override {
        tree_.extents_asked.push_back(id_);
        return node().extents;
    }
    std::optional<std::string> name() override { return node().name; }
    std::optional<std::string> role() override { return node().role; }
    std::unique_ptr<platform::AccessibleElement> parent() override { return make(node().parent); }
    std::unique_ptr<platform::AccessibleElement> child_at_point(int32_t x, int32_t y) override {
        // Where children overlap, the first added wins. Right and bottom edges are exclusive: x =
        // 10 with width 30 holds 10 to 39.
        for (int child : node().children) {
            const auto& e = tree_.nodes[child].extents;
            if (e && x >= e->x && x < e->x + e->width && y >= e->y && y < e->y + e->height) {
                return make(child);
            }
        }
        return nullptr;
    }
    std::optional<size_t> child_count() override { return node().children.size(); }
    std::unique_ptr<platform::AccessibleElement> child(size_t index) override {
        if (index >= node().children.size()) return nullptr;
        return make(node().children[index]);
    }

  private:
    const FakeNode& node() const { return tree_.nodes[id_]; }
    std::unique_ptr<platform::AccessibleElement> make(int id) {
        if (id < 0) return nullptr;
        return std::make_unique<FakeElement>(tree_, id);
    }
    FakeTree& tree_;
    int id_;
};

// The windows of one process are the given nodes.
class FakeAccessibility final : public platform::Accessibility {
  public:
    Result<std::vector<std::unique_ptr<platform::AccessibleElement>>> windows_of_process(
        uint32_t process_id) override {
        // Only noted: the same windows are answered for any process id.
        asked_process = process_id;
        std::vector<std::unique_ptr<platform::AccessibleElement>> windows;
        for (int id : window_nodes) windows.push_back(std::make_unique<FakeElement>(tree, id));
        return windows;
    }

    FakeTree tree;
    std::vector<int> window_nodes;
    uint32_t asked_process = 0;
};

}  // namespace tarn::element_detection::testing
