// A descriptor codec on its own under a bare owner node that records the
// messages, for the descriptor tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base_block_support.h"
#include "edid/display_descriptor.h"

using base_block_test::EditorSet;
using base_block_test::Message;

using Bytes = std::array<uint8_t, 18>;

// Builds one descriptor codec over the 18-byte array bytes, which it reads and writes in place.
// Tests can therefore check bytes directly after a setter. Every Make replaces both the owner and
// the descriptor, so each case starts fresh.
class DescriptorTest : public ::testing::Test {
protected:
    void Make(int revision = 3)
    {
        // The descriptor goes first because it was built under the old owner's node, which is
        // replaced next.
        descriptor.reset();
        root = std::make_unique<ECEntry>(nullptr, nullptr,
                                         MakeEntryInfo(ECT_GROUP, L"Owner", L"", L"", nullptr, nullptr), nullptr,
                                         0, nullptr);
        // Records every message with its level; tests clear messages before the step they check.
        root->OnMessage = [this](int level, const std::wstring &text) { messages.push_back({level, text}); };
        descriptor = std::make_unique<DisplayDescriptor>(nullptr, root.get(), revision, 1, bytes.data());
    }
    // Copies the 18 bytes into the fixture before building, so the codec works on the fixture's
    // copy.
    void MakeFrom(const Bytes &b, int revision = 3)
    {
        bytes = b;
        Make(revision);
    }
    void TearDown() override
    {
        descriptor.reset();
        root.reset();
    }
    ECEntry *Top() { return descriptor->Root; }
    // Finds a direct child by exact name, searching the top node when no parent is given; returns
    // null when none matches.
    ECEntry *Child(const std::wstring &name, ECEntry *parent = nullptr)
    {
        parent = parent ? parent : Top();
        for (int i = 0; i < parent->ChildCount(); ++i)
            if (parent->GetChild(i)->GetName() == name)
                return parent->GetChild(i);
        return nullptr;
    }
    // The node at a "/"-separated path of names below the top node; null when none.
    ECEntry *At(const std::wstring &path)
    {
        ECEntry *node = Top();
        size_t from = 0;
        // Resolves one name per "/"-separated segment under the node found so far; a null at any
        // step makes the result null. For example, "Video Timing support/CVT Version" resolves in
        // two steps.
        while (node && from <= path.size()) {
            const size_t slash = path.find(L'/', from);
            node = Child(path.substr(from, slash == std::wstring::npos ? std::wstring::npos : slash - from), node);
            if (slash == std::wstring::npos)
                break;
            from = slash + 1;
        }
        return node;
    }
    std::vector<std::wstring> ChildNames(ECEntry *parent)
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < parent->ChildCount(); ++i)
            names.push_back(parent->GetChild(i)->GetName());
        return names;
    }
    std::wstring Shown(ECEntry *node) { return node->GetValue().Text; }
    // Sets the top node's value to a kind number, which switches the descriptor to that kind.
    void SwitchTo(int kind) { EditorSet(Top(), ECVariant::FromInt(kind)); }

    // Zero-filled until MakeFrom copies a case into it.
    Bytes bytes{};
    std::unique_ptr<ECEntry> root;
    std::unique_ptr<DisplayDescriptor> descriptor;
    std::vector<Message> messages;
};
