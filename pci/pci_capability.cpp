/*
 * Keeps a function's capabilities in the order they were appended and picks the class for each id,
 * with plain CPciCapability for ids that have no class of their own.
 */
#include "pci/pci_capability.h"

CPciCapabilityList::~CPciCapabilityList() {
    Node* node = head;
    while (node) {
        // Fetched before the delete, which ends the node's life.
        Node* next = node->next;
        delete node;
        node = next;
    }
}

void CPciCapabilityList::Append(CPciCapability* capability) {
    Node* node = new Node{capability, nullptr};
    if (tail) tail->next = node;
    else head = node;
    tail = node;
    ++count;
}

CPciCapability* CreatePciCapability(int id) {
    switch (id) {
        case 2: return new CPciAgpCapability;
        case 7: return new CPciXCapability;
        case 16: return new CPciExpressCapability;
        default: return new CPciCapability(id);
    }
}
