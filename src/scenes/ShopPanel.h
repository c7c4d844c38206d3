#pragma once
// The ball skin shop's content, the same on the home and play screens.
namespace bv {

class GameObject;

// Fills a panel made by ui::MakePanel: the title, the brick counter, the
// close button "ButtonCloseShop" and the 15 items "BuyBall1" … "BuyBall15" in
// three columns. panelRoot (the backdrop) carries the counter's behaviour, so
// closing hides the whole panel. Build it while panelRoot is inactive.
void BuildShopPanel(GameObject* panelRoot, GameObject* box);

}  // namespace bv
