// Sign-in: who plays (the one user logged on to Steam), whether that user is online, the display
// name and the rich presence text. Reached only through the CsSys facade.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::CsSys {

class SignInImplInterface {
public:
    virtual ~SignInImplInterface() = default;
    virtual void Initialize() {}
    virtual void Update() {}
    virtual int32_t RefreshSignIn(int32_t, int32_t) { return 0; }
    virtual void ShowSignInUI(int32_t) {}
    virtual int32_t IsSignInUIClosed() { return 1; }
    virtual int32_t IsSignedIn(int32_t) { return 0; }
    virtual int32_t IsOnline() { return 0; }
    virtual void SetSignInPad(int32_t) {}
    virtual int32_t GetSignInPad() { return -1; }
    virtual int32_t IsActivePadSignedIn() { return 0; }
    virtual int32_t Reserved0() { return 1; }
    virtual int32_t GetSignInState() { return 1; }
    virtual int32_t HasSignInPad() { return 0; }
    virtual int32_t IsSignInPadUnset() { return 1; }
    virtual int32_t GetUserCount() { return 1; }
    virtual std::string GetPersonaName() { return {}; }
    virtual int32_t Reserved1() { return 0; }
    virtual void SetRichPresence(int32_t, int32_t, int32_t, int32_t) {}
};

class SignInSteam final : public SignInImplInterface {
public:
    SignInSteam() = default;
    SignInSteam(const SignInSteam&) = delete;
    SignInSteam& operator=(const SignInSteam&) = delete;

    int32_t RefreshSignIn(int32_t, int32_t) override;
    int32_t IsSignedIn(int32_t pad) override;
    int32_t IsOnline() override;
    void SetSignInPad(int32_t pad) override { signInPad_ = pad; }
    int32_t GetSignInPad() override { return signInPad_; }
    int32_t IsActivePadSignedIn() override;
    int32_t HasSignInPad() override { return signInPad_ != -1 ? 1 : 0; }
    int32_t IsSignInPadUnset() override { return HasSignInPad() ? 0 : 1; }
    int32_t GetUserCount() override { return userCount_; }
    std::string GetPersonaName() override;
    int32_t Reserved1() override { return reserved_; }
    // Sends the status text only when its index changed since the last one sent.
    void SetRichPresence(int32_t pad, int32_t unused, int32_t textIndex, int32_t subState) override;

    // The index last sent (-1 at start), shared by every sign-in object of the process.
    static int32_t GetLastAppliedIndex();
    static void ResetLastAppliedIndex();

private:
    int32_t signInPad_ = 0;
    int32_t userCount_ = 1;
    int32_t reserved_ = 0;
};

}  // namespace Prelk::CsSys
