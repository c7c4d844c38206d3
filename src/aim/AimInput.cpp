// Aiming: the touch aim over the play area, the slider aim, and the
// trajectory preview drawn from a ray cast against the aim layer.
#include "actors/BallControll.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/ui/Slider.h"
#include "scenes/SceneData.h"

namespace bv {
namespace {

constexpr float kAimRayLength = 50.0f;
constexpr float kTouchBounceLength = 2.0f;
constexpr float kSliderBounceLength = 1.0f;

void Show(GameObject* go, bool on) {
    if (go) go->SetActive(on);
}

void ShowLine(LineRenderer* line, bool on) {
    if (line) line->gameObject().SetActive(on);
}

void SetPoint(LineRenderer* line, int index, Vector2 p) {
    if (!line) return;
    if (line->positionCount() < 2) line->positions.resize(2);
    line->SetPosition(index, p);
}

// The touch point in world units, through the main camera.
Vector2 TouchPoint() {
    const Vector2 screen = Input::mousePosition();
    if (const Camera* camera = Camera::main()) return camera->ScreenToWorldPoint(screen);
    Log::Warning("AIM", "no main camera to place the touch; aiming ignores it");
    return {0, scene::kAimLimitY};  // at the limit: no aim starts
}

RaycastHit2D CastAim(Vector2 from, Vector2 direction) {
    return Physics2D::Raycast(from, direction, kAimRayLength, Physics2D::LayerBit(scene::kLayerAim));
}

// The slider's aim: straight up at 0.5, nearly level at either end. Not of
// length 1; the volley is fired along it as it is.
Vector2 SliderDirection(float v) { return {2 * v - 1, (36 * v - 36 * v * v + 1) / 10}; }

// Line 1 to the ray's hit and line 2 along the bounce; without a hit, line 1
// runs the whole ray and line 2 keeps its points.
void DrawPreview(PlayGameControll& c, float bounceLength) {
    if (c.pointDim) {
        const Vector2 h = c.pointDim.point;
        const Vector2 r = Vector2::Reflect(h - c.posBallFirst, c.pointDim.normal).Normalized();
        SetPoint(c.lineRenderer1, 1, h);
        SetPoint(c.lineRenderer2, 0, h);
        SetPoint(c.lineRenderer2, 1, h + r * bounceLength);
    } else {
        c.endLine = c.posBallFirst + c.direction * kAimRayLength;
        SetPoint(c.lineRenderer1, 1, c.endLine);
    }
}

// The launch marker at the landing point with the ball count; the landing
// marker goes.
void ShowLaunchMarker(PlayGameControll& c) {
    if (c.ballImageStart)
        c.ballImageStart->transform().SetPosition({BallControll::posEnd.x, BallControll::posEnd.y, 0});
    if (c.txtSllBallStart) {
        c.txtSllBallStart->text = "x" + std::to_string(PlayGameControll::totalBall);
        c.txtSllBallStart->gameObject().SetActive(true);
    }
    Show(c.ballImageStart, true);
    Show(c.ballImageEnd, false);
}

}  // namespace

void PlayGameControll::PointerDown() {
    if (isRocket || !endTurn) return;
    Show(tutorial, false);
    const Vector2 touchPoint = TouchPoint();
    if (touchPoint.y > scene::kAimLimitY) {
        posHand = touchPoint;
        direction = (posHand - posBallFirst).Normalized();
        pointDim = CastAim(posBallFirst, direction);
        ShowLine(lineRenderer1, true);
        ShowLine(lineRenderer2, true);
        SetPoint(lineRenderer1, 0, posBallFirst);
        if (pointDim && ballDim) {
            ballDim->transform().SetPosition({pointDim.point.x, pointDim.point.y, 0});
            ballDim->SetActive(true);
        }
        DrawPreview(*this, kTouchBounceLength);
        down = true;
    }
    ShowLaunchMarker(*this);
    baseScore = 10;
}

void PlayGameControll::PointerDrag() {
    if (!down) return;
    const Vector2 touchPoint = TouchPoint();
    if (pointDim.point.y <= scene::kAimLimitY) {
        // The aim went too flat: keep it, and only probe whether the finger
        // points high enough again (a probe that hits nothing counts as high).
        posHand = touchPoint;
        directionOut = (posHand - posBallFirst).Normalized();
        pointDim = Physics2D::Raycast(posBallFirst, directionOut, kAimRayLength, layerWall);
        return;
    }
    posHand = touchPoint;
    direction = (posHand - posBallFirst).Normalized();
    pointDim = CastAim(posBallFirst, direction);
    if (pointDim && ballDim) {
        ballDim->transform().SetPosition({pointDim.point.x, pointDim.point.y, 0});
        ballDim->SetActive(true);
    }
    DrawPreview(*this, kTouchBounceLength);
}

void PlayGameControll::PointerExit() {
    down = false;
    Show(ballDim, false);
    ShowLine(lineRenderer1, false);
    ShowLine(lineRenderer2, false);
}

void PlayGameControll::OnPointerDown() {
    if (!endTurn) return;
    Show(tutorial, false);
    ShowLine(lineRenderer1, true);
    ShowLine(lineRenderer2, true);
    direction = SliderDirection(slider ? slider->value() : 0.5f);
    pointDim = CastAim(posBallFirst, direction);
    SetPoint(lineRenderer1, 0, posBallFirst);
    DrawPreview(*this, kSliderBounceLength);
    if (pointDim && ballDim) {
        ballDim->transform().SetPosition({pointDim.point.x, pointDim.point.y, 0});
        ballDim->SetActive(true);
    }
    shootBySlider = true;
    ShowLaunchMarker(*this);
    baseScore = 10;
}

void PlayGameControll::ShootBallBySlider() {
    if (!shootBySlider) return;
    ShowLine(lineRenderer1, true);
    direction = SliderDirection(slider ? slider->value() : 0.5f);
    pointDim = CastAim(posBallFirst, direction);
    if (pointDim && ballDim) ballDim->transform().SetPosition({pointDim.point.x, pointDim.point.y, 0});
    DrawPreview(*this, kSliderBounceLength);
}

}  // namespace bv
