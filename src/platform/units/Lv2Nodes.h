#pragma once

#include <QString>

#include <lilv/lilv.h>

// Small helpers over lilv's nodes, for the LV2 host alone.

/// A URI node for the length of a scope.
struct Lv2Node {
    Lv2Node(LilvWorld* world, const char* uri)
        : node(lilv_new_uri(world, uri))
    {
    }
    /// Takes over a node that lilv handed out, which may be null.
    explicit Lv2Node(LilvNode* owned)
        : node(owned)
    {
    }
    ~Lv2Node() { lilv_node_free(node); }
    Lv2Node(const Lv2Node&) = delete;
    Lv2Node& operator=(const Lv2Node&) = delete;

    LilvNode* node;
};

inline QString lv2Text(const LilvNode* node)
{
    return node ? QString::fromUtf8(lilv_node_as_string(node)) : QString();
}
