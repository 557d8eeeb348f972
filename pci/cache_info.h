// CCacheInfo: the board's second-level cache, as the chipsets that control it report it.
#pragma once

class CCacheInfo {
public:
    virtual ~CCacheInfo() = default;

    int present = 0;
    int code = -1;
    int sizeKb = -1;
};
