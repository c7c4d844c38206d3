#pragma once
// The play screen's back-key state: each panel sets the number when it opens,
// and the back key acts on the current number.
namespace bv {

class BackDeviceGame {
public:
    static inline int status = 0;
};

}  // namespace bv
