/*
 * Runs the menu scene as a game already in play, with a wandering follow target and objects
 * dropped by taps. OnCreate sets the game state, the enemies and the start event; OnStart then
 * records the target's start point and starts two routines. One routine throws the player's figure
 * in a frame later, and the other keeps choosing points in `targetPlayerPosition`, towards which
 * OnUpdate smooths the target each frame. Death and finish both go through DecideResult into
 * EndAfter, which hides the display and then asks for the result in two timed steps.
 */
#include "game/core/MainMenuGC.h"

#include "game/services/LumoPromo.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiSystem.h"
#include "game/combat/StickmanEnemy.h"
#include "game/core/GameEvents.h"
#include "game/core/RoutineManager.h"
#include "game/effects/EffectsManager.h"
#include "game/player/InputManager.h"
#include "game/player/SlowmotionManager.h"
#include "game/player/StickmanPlayer.h"
#include "game/services/LumoPromo.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/GameResultCanvas.h"
#include "game/ui/InGameCanvasController.h"
#include "game/ui/MenuCanvas.h"
#include "game/ui/UIFader.h"

#include <cmath>

FLIPFALL_REGISTER_COMPONENT(MainMenuGC);

void MainMenuGC::Describe(eng::TypeBuilder<MainMenuGC>& t) {
    t.Field("playerFollowTarget", &MainMenuGC::playerFollowTarget)
        .Field("motionRadius", &MainMenuGC::motionRadius)
        .Field("motionSpeed", &MainMenuGC::motionSpeed)
        .Field("positionUpdateRate", &MainMenuGC::positionUpdateRate)
        .Field("menuCanvas", &MainMenuGC::menuCanvas)
        .Field("randomSpawnables", &MainMenuGC::randomSpawnables)
        .Operation("SpawnObject", &MainMenuGC::SpawnObject);
}

void MainMenuGC::OnCreate() {
    InitBase(); // the menu's name is not a level's: kind, number and record keep their defaults
    InitializeGame();
    StartCrossPromotion();
}

void MainMenuGC::InitializeGame() {
    SetGameState(GameState::gameplay);
    // The playground's enemies behave as in a level whose run has begun.
    for (StickmanEnemy* enemy : engine().FindComponents<StickmanEnemy>())
        enemy->playerJumped = true;
    GameEvents::RegisterEvent(GameEvent::on_start_motion,
                              GameAction::Bind<MainMenuGC>(this, &MainMenuGC::OnStartMotion));
}

void MainMenuGC::StartCrossPromotion() {
    // The flag is static, so it outlives this controller, and a later menu load leaves here
    // without a second Init.
    if (crossPromotionStarted_) return;
    crossPromotionStarted_ = true;
    LumoPromo::Init();
}

void MainMenuGC::OnStart() {
    // Each time the menu comes up the promotion may show, by its own delay, gap and limit.
    LumoPromo::TryShow();
    // This is the centre of every wander point. Without a target it keeps its value, and OnUpdate
    // has nothing to move.
    if (eng::Transform* target = playerFollowTarget.Get()) startPosition = target->position();
    StartRoutine(WanderRoutine());
    StartRoutine(ThrowFigureIn());
}

eng::Routine MainMenuGC::ThrowFigureIn() {
    co_await eng::NextFrame{}; // every part of the figure has started
    // Looked up only after the wait; without a player the routine ends before the start event is
    // sent.
    StickmanPlayer* player = stickmanPlayer();
    if (!player) co_return;
    // The same two moments as a level's start and take-off, without the run: the figure takes its
    // abilities, then its ragdoll takes over from the twin at rest.
    GameEvents::TriggerEvent(GameEvent::on_start_motion);
    player->OnRunJumpInput(JumpEventParams{});
}

eng::Routine MainMenuGC::WanderRoutine() {
    eng::Random& random = eng::Random::Global();
    while (true) {
        // This wait is the endless loop's only suspension, so without it the routine would never
        // hand control back. It also comes first, so the first point is chosen one full period
        // after the start.
        co_await eng::WaitSeconds{positionUpdateRate};
        // A uniform point inside the unit circle: the square root spreads the radius evenly over the area.
        const float radius = std::sqrt(random.Value());
        const float angle = random.Range(0.0f, 2.0f * eng::kPi);
        // With `motionRadius` 20, a random value of 0.25 gives radius 0.5, and angle 0 then puts
        // the point 10 m to the right of the start. A quarter of the points fall within half the
        // radius, which holds a quarter of the area.
        targetPlayerPosition = startPosition + eng::Vec3{std::cos(angle) * radius * motionRadius,
                                                         std::sin(angle) * radius * motionRadius, 0.0f};
    }
}

void MainMenuGC::OnUpdate() {
    if (eng::Transform* target = playerFollowTarget.Get()) {
        const float dt = float(engine().time().deltaTime());
        // The default speed of 5 gives 0.2 s; a larger speed follows more tightly. `motionSpeed`
        // must not be 0.
        const float smoothTime = 1.0f / motionSpeed;
        const eng::Vec3 p = target->position();
        // Each axis keeps its own velocity in `smoothDamp` from frame to frame, so a new wander
        // point bends the movement instead of restarting it.
        target->SetPosition({eng::SmoothDamp(p.x, targetPlayerPosition.x, smoothDamp.x, smoothTime, dt),
                             eng::SmoothDamp(p.y, targetPlayerPosition.y, smoothDamp.y, smoothTime, dt),
                             eng::SmoothDamp(p.z, targetPlayerPosition.z, smoothDamp.z, smoothTime, dt)});
    }
    const eng::Input& input = eng::Input::Of(engine());
    if (input.GetPointerDown() && !eng::UiSystem::Of(engine()).IsPointerOverGameObject()) SpawnObject();
}

void MainMenuGC::SpawnObject() {
    // An empty list has no valid index to draw.
    if (randomSpawnables.empty()) return;
    const std::string& path =
        randomSpawnables[size_t(eng::Random::Global().Range(0, int(randomSpawnables.size())))];
    eng::SceneObject* source = eng::Resources::Load(path);
    eng::Camera* camera = eng::Camera::Main(engine());
    // Leaving here also keeps the tap hint: it is dismissed only by a tap that got as far as
    // dropping something.
    if (!source || !camera) return;
    const eng::Vec3 world =
        camera->ScreenToWorldPoint(eng::Vec3{eng::Input::Of(engine()).pointerPosition(), 0.0f});
    // Only x and y of the converted point are used, so the object starts in the plane z = 0
    // whatever depth the camera gives.
    engine().Instantiate(*source, eng::Vec3{world.x, world.y, 0.0f}, eng::Rotation{});

    eng::Prefs& store = eng::Prefs::Current();
    // A missing key reads as 0, like one never set, so later drops skip the hint and the write to
    // the store.
    if (store.GetInt(kSpawnClickKey, 0) == 0) {
        if (MenuCanvas* menu = menuCanvas.Get())
            if (eng::SceneObject* hint = menu->spawnClickGroup.Get()) hint->SetActive(false);
        // Stored even when the menu or its hint is missing, so the hint counts as dismissed either
        // way.
        store.SetInt(kSpawnClickKey, 1);
        store.Save();
    }
}

void MainMenuGC::EndAfter(GameResult result, float delay) {
    RoutineManager* routines = RoutineManager::instance();
    // The delay is used twice, one after the other: a loss hides the display after 1 s and asks
    // for the result after 2 s, a win after 0.5 s and 1 s. The callbacks capture the routine
    // manager and plain values, not this controller.
    routines->RunActionNonDeltaTime(
        [routines, result, delay] {
            HideDisplay();
            routines->RunActionNonDeltaTime([result] { ShowResult(result, GameType::none); }, delay);
        },
        delay);
}

void MainMenuGC::OnPlayerDeath() {
    // When DecideResult refuses, nothing is scheduled, so a refused result cannot start a second
    // ending.
    if (DecideResult(GameResult::lose)) EndAfter(GameResult::lose, 1.0f);
}

void MainMenuGC::ReachFinish() {
    if (DecideResult(GameResult::win)) EndAfter(GameResult::win, 0.5f);
}

void MainMenuGC::RestartLevelHard() { ReloadScene(); }

void MainMenuGC::RestartLevel() {
    GameControllerBase::RestartLevel();
    // The decrement yields the old count: 3 goes on with 2 lives left, while 1 means the last life
    // is spent and the whole scene reloads instead of being reset in place.
    const int livesBefore = playerLifesCount--;
    if (livesBefore == 1) {
        RestartLevelHard();
        return;
    }
    SetGameState(GameState::before_start);
    if (InGameCanvasController* display = Display()) {
        display->LevelReset();
        // Read after the decrement, so the display shows the lives that remain.
        display->SetLifesCount(playerLifesCount, maxPlayerLifesCount);
    }
    if (StickmanPlayer* player = stickmanPlayer()) player->ResetPlayer();
}
