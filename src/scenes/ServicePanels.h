#pragma once
// The service panels of the home screen: the update offer with its change
// notes, and the brick counter the update checker keeps current.
namespace bv {

class CheckAppUp;
class Transform;

// Adds the update checker (starts its check when the screen starts), its
// hidden panel on a canvas above `homeCanvas`, the brick counter, and the
// feedback button (Feedback.Fb()).
CheckAppUp* BuildUpdatePanel(Transform* homeCanvas);

// The launch scene's service objects, kept for the whole run: the
// cross-promotion loader with its panel, and the notification scheduler.
void BuildServiceObjects();

}  // namespace bv
