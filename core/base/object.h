// KVR_object: the base of every engine object. It carries the ready and consistent bits and the
// virtual operations through which owners clean, check and destroy what they own.
#pragma once

class KVR_object {
  public:
    static constexpr int kReady = 1;
    static constexpr int kConsistent = 2;

    KVR_object() = default;
    KVR_object(const KVR_object&) : flags_(kConsistent) {}
    KVR_object& operator=(const KVR_object&) { return *this; }

    // Slot order matters to nobody outside the engine, but it is kept as documented:
    // CleanUp, CheckReadiness, CheckConsistency, destructor.
    virtual int CleanUp(int deep);
    virtual int CheckReadiness(int deep);
    virtual int CheckConsistency(int deep);
    virtual ~KVR_object();

    int IsReady() const { return (flags_ & kReady) != 0; }
    int IsConsistent() const { return (flags_ & kConsistent) != 0; }

  protected:
    void SetReady() { flags_ |= kReady; }
    void ClearReady() { flags_ &= ~kReady; }
    void SetReadyBit(bool ready) { ready ? SetReady() : ClearReady(); }
    void SetConsistent() { flags_ |= kConsistent; }
    void ClearConsistent() { flags_ &= ~kConsistent; }
    void SetConsistentBit(bool consistent) { consistent ? SetConsistent() : ClearConsistent(); }
    int Flags() const { return flags_; }
    void SetFlags(int flags) { flags_ = flags; }

  private:
    // Every object starts consistent and not ready; constructors normally end ready.
    int flags_ = kConsistent;
};
