#pragma once
// The sound setting shared by both settings panels. Not stored: every launch
// starts with sound on.
namespace bv {

class SettingPause {
public:
    static inline bool sound = true;
};

}  // namespace bv
