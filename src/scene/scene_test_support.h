// Small scripted scenes, a recording listener and a recording transition for the scene tests:
// each scene's readiness checks answer "not yet" for a configured number of polls.
#pragma once

#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "scene/event_base.h"
#include "scene/event_controller.h"
#include "scene/transition_controller.h"

namespace Prelk::Event::Testing {

struct SceneScript {
    int initDelay = 0;      // polls of IsReadyToInit answered 0
    int loadDelay = 0;      // polls of IsInitialized answered 0
    int stopDelay = 0;      // polls of IsReadyToStop answered 0
    int finalizeDelay = 0;  // polls of IsReadyToFinalize answered 0
    bool failCreate = false;
    bool withChildController = false;
};

// Scripts by scene name and the log of every life-cycle call ("A.Start").
struct SceneWorld {
    std::map<std::string, SceneScript> scripts;
    std::vector<std::string> calls;
    // Raised by the scene constructor and lowered by the destructor, so 0 means that every scene
    // created has been destroyed.
    int alive = 0;
};

// Returns a reference so that a test can point it at its own world. It must be set before a scene
// is created and stay set until the last one is destroyed, because the scenes use it without a
// null check.
inline SceneWorld*& CurrentWorld() {
    static SceneWorld* world = nullptr;
    return world;
}

template <class Base>
class ScriptedScene : public Base {
public:
    // Copies the script, so the countdowns run on the scene's own copy and a second scene of the
    // same name gets the full delays again. A name without a script gets a default one, ready at
    // once.
    explicit ScriptedScene(const EventCreateParam* param)
        : Base(param), script_(CurrentWorld()->scripts[param->name]) {
        ++CurrentWorld()->alive;
    }
    // The base part still exists while this body runs, so Log can still ask it for the scene's
    // name.
    ~ScriptedScene() override {
        --CurrentWorld()->alive;
        Log("Release");
    }
    int IsReadyToInit() override { return Poll(script_.initDelay); }
    void Initialize() override {
        Log("Initialize");
        Base::Initialize();
    }
    int IsInitialized() override { return Poll(script_.loadDelay); }
    void Start() override {
        Log("Start");
        // Compiled only for bases other than EventBase; a plain scene just logs the call.
        if constexpr (!std::is_same_v<Base, EventBase>) Base::Start();
    }
    void Stop() override { Log("Stop"); }
    int IsReadyToStop() override {
        // The scripted delay is used up first. With stopDelay 2, two polls answer 0 and from the
        // third on the base decides, or 1 is returned for a plain scene.
        if (Poll(script_.stopDelay) == 0) return 0;
        if constexpr (!std::is_same_v<Base, EventBase>) return Base::IsReadyToStop();
        return 1;
    }
    int IsReadyToFinalize() override { return Poll(script_.finalizeDelay); }
    void Finalize() override {
        Log("Finalize");
        Base::Finalize();
    }

private:
    void Log(const char* what) {
        CurrentWorld()->calls.push_back(std::string(this->GetName()) + "." + what);
    }
    // Counts down through the reference, so the progress stays in script_: a delay of 2 answers 0,
    // 0, then 1 from there on.
    static int Poll(int& delay) {
        if (delay <= 0) return 1;
        --delay;
        return 0;
    }
    SceneScript script_;
};

using TestScene = ScriptedScene<EventBase>;
using TestModeScene = ScriptedScene<EventBaseWithEC>;

inline EventBase* CreateTestScene(const char*, int, EventCreateParam* param) {
    const SceneScript& script = CurrentWorld()->scripts[param->name];
    // A scripted failure returns before any scene is built, so neither the log nor the alive count
    // changes.
    if (script.failCreate) return nullptr;
    if (script.withChildController) return new TestModeScene(param);
    return new TestScene(param);
}

// Records notifications as "code name" (code alone when no event is named).
class RecordingListener : public IEventListener {
public:
    int OnNotify(int32_t code, const char* eventName, const char* controllerName, intptr_t word1,
                 intptr_t word2) override {
        seen.push_back(std::to_string(code) +
                       (eventName != nullptr ? std::string(" ") + eventName : ""));
        // A null name is stored as an empty string, since a std::string must not be assigned from
        // a null pointer.
        lastController = controllerName != nullptr ? controllerName : "";
        lastWord1 = word1;
        lastWord2 = word2;
        return 0;
    }
    // Swapping empties the log, so each call returns just the notifications since the last one;
    // the last controller and words stay.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(seen);
        return out;
    }
    std::vector<std::string> seen;
    std::string lastController;
    intptr_t lastWord1 = 0;
    intptr_t lastWord2 = 0;
};

class RecordingTransition : public ITransition {
public:
    void Begin() override { ++begins; }
    void SetProgress(float value) override { progress.push_back(value); }
    void Draw(float value) override { draws.push_back(value); }
    int begins = 0;
    std::vector<float> progress;
    std::vector<float> draws;
};

}  // namespace Prelk::Event::Testing
