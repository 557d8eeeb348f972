// Entries of a PCI function's capability list.
#pragma once

class CPciCapability {
public:
    explicit CPciCapability(int type) : type(type) {}
    virtual ~CPciCapability() = default;
    // Reads the capability's registers; none of the classes needs any.
    virtual void Read(int bus, int device, int function) {}

    int type;
};

class CPciAgpCapability : public CPciCapability {
public:
    CPciAgpCapability() : CPciCapability(2) {}
    int agpField = -1;
};

class CPciXCapability : public CPciCapability {
public:
    CPciXCapability() : CPciCapability(7) {}
};

class CPciExpressCapability : public CPciCapability {
public:
    CPciExpressCapability() : CPciCapability(16) {}
};

// Singly linked; appends at the tail. Destroying the list frees the nodes only: the record
// that owns the list frees the capabilities.
class CPciCapabilityList {
public:
    struct Node {
        CPciCapability* capability;
        Node* next;
    };
    CPciCapabilityList() = default;
    ~CPciCapabilityList();
    CPciCapabilityList(const CPciCapabilityList&) = delete;
    CPciCapabilityList& operator=(const CPciCapabilityList&) = delete;

    void Append(CPciCapability* capability);

    Node* head = nullptr;
    Node* tail = nullptr;
    int count = 0;
};

// The capability object for an id.
CPciCapability* CreatePciCapability(int id);
