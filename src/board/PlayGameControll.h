#pragma once
// The play-screen controller: one per play screen, reached everywhere through
// `instane`. Its member functions live in the folder of the concern they
// serve: level files, board layout, start-up and saved game in board/, aiming
// and shooting in aim/, end of turn and board advance in turn/.
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/physics/Collision2D.h"

namespace bv {

class BoxCollider2D;
class Button;
class EffectStar;
class GameObject;
class Image;
class LineRenderer;
class Slider;
class Sprite;
class Text;
class WorldText;

class PlayGameControll : public Behaviour {
public:
    enum class PlacementIntersAds { BEFORE = 0, AFTER = 1 };

    // ---- statics shared with the ball, bricks, skills, panels and adverts
    static inline Event<> eventBallComeBack;
    static inline Event<> eventX2;
    static inline int StarNum = 1;
    static inline PlayGameControll* instane = nullptr;
    static inline int totalBall = 0;
    static inline int levelPlaying = 0;
    static inline std::vector<int> startBalls;
    static inline std::vector<int>* keysDim = nullptr;    // the same list as `keys`
    static inline std::vector<int>* valuesDim = nullptr;  // the same list as `values`
    static inline bool firstLoaded = false;
    static inline bool finishAdsVideo = false;
    static inline int brickNumMax = 3;
    static inline bool isRocket = false;

    // Back to the values of a fresh process (tests and a new run).
    static void ResetStatics();
    // totalBall = the starting balls of `level`; false (nothing changed) when
    // the starting-ball list has no entry for it.
    static bool ResetBallsFor(int level);

    // ---- level state
    bool isShowAd = false;
    PlacementIntersAds placementIntersAds = PlacementIntersAds::BEFORE;

    // aiming
    Vector2 posBallFirst{0, -5.6f};
    Vector2 posHand;
    Vector2 direction;
    Vector2 directionOut;
    Vector2 endLine;
    RaycastHit2D pointDim;
    bool down = false;
    bool shootBySlider = false;
    bool endTurn = false;

    // shooting
    int totalBallNow = 0;
    int ballShooted = 0;
    bool shotBall = false;
    bool ballEnd = false;
    double previousTime = 0;
    Vector2 posSpawnBall;
    bool isClickAddBallButton = false;
    int clickAddBallButton_Tag = 0;
    int addBallNum = 20;
    int changSpeed = 5;
    bool isTempAddBall = false;
    int tempAddBall = 3;

    // level record parsing
    std::vector<std::string> valueData{"", ""};
    std::vector<int> keys;
    std::vector<int> values;
    int totalBricks = 0;
    bool checkKey = false;
    // A level record was filled by a level start (fresh or restored), even an
    // empty one; false until then and after refused content.
    bool recordLoaded = false;

    // board geometry (scene data)
    std::vector<Vector2> positionSpawnItem;
    Vector2 vectorUnit;
    int loaded = 0;
    GameObject* ObjectPooling = nullptr;
    float Xspace = 0.1f;
    float Yspace = 0.1f;
    float Xstart = 4.4f;
    float Ystart = -3.8f;

    // score and stars
    int baseScore = 10;
    int score = 0;
    int maxScore = 0;
    int star = 0;
    float ratioScore = 0;
    float setFillAmountOneStar = 0;

    // board check and saved game
    std::vector<RaycastHit2D> hits;
    // The add-ball star bursts: one made at level start, hidden after its
    // life and shown again for the next (another only when two overlap).
    std::vector<GameObject*> starBursts;
    bool hitsStored = false;
    int slAdvance = 0;
    std::string strKey;
    std::string strValue;

    // ---- scene references (set by the scene, never created here)
    GameObject* AddBrick = nullptr;
    Text* AddBrickNumber = nullptr;
    GameObject* buyBall = nullptr;
    Button* buyBallBtn = nullptr;
    GameObject* panelGrade = nullptr;
    GameObject* addBall = nullptr;
    Button* buttonAddBall = nullptr;
    Image* imageAddBall = nullptr;
    GameObject* tutorial = nullptr;
    GameObject* panelContinue = nullptr;
    GameObject* panelEndgame = nullptr;
    GameObject* panelPause = nullptr;
    GameObject* ballDim = nullptr;
    LineRenderer* lineRenderer1 = nullptr;
    LineRenderer* lineRenderer2 = nullptr;
    uint32_t layerWall = 0;
    Slider* slider = nullptr;
    GameObject* x2 = nullptr;
    GameObject* ballImageStart = nullptr;
    GameObject* ballImageEnd = nullptr;
    WorldText* txtSllBallStart = nullptr;  // the "x" counts beside the world markers
    WorldText* txtSllBallEnd = nullptr;
    GameObject* groupShootBall = nullptr;
    GameObject* groupBallComeBack = nullptr;
    GameObject* dangreous = nullptr;
    EffectStar* effectStar1 = nullptr;
    EffectStar* effectStar2 = nullptr;
    EffectStar* effectStar3 = nullptr;
    Image* imgRunStar = nullptr;
    BoxCollider2D* boxCheckAll = nullptr;
    Text* txtStage = nullptr;

    // ---- level files
    // Reads the text of level `levelPlaying`; false (logged, and the run told)
    // when the content is broken.
    bool LoadDataMap();
    void LoadDataMapPlaying();
    void GetDataKeys();
    void GetDataValues();
    void CheckKeys();
    // Reads "ball_starting" into startBalls; false on a broken line.
    bool ReadStartBalls();

    // ---- board layout and score
    void GetPositionSpawnItem();
    void SpawnItemFirst();
    // Grows the board's pools at the level's start to what its rows can put
    // on the board at once, and the ball pool to the balls the level can
    // give, so play takes copies from them and never makes one.
    void ReservePools();
    // Places cell `index` of the level record at `position`; false if its
    // code places nothing.
    bool SpawnCell(int index, Vector2 position);
    // One line for the doubled numbers that did not fit in the cells just spawned.
    static void ReportDoubledNumbers();
    void CalculateMaxScore();
    void CalculateScore();
    void SetStar();
    Routine RunLineStar();

    // ---- start-up
    void StartPlay();
    void ButtonPause();
    void SetAdsAfterOrBefore();
    void FinishAds();
    void SkipAds();
    void OpenShopSkin();
    void OpenGrade();

    // ---- saved game
    void SaveGame();
    // Saves that failed since the last report (a full disk): reported in one line.
    static inline int failedSaves_ = 0;
    static void ReportFailedSaves(bool savedAgain);
    // Restores the saved level; false when it could not be started (content
    // refused), so no save may follow.
    bool LoadGame();

    // ---- aiming
    void PointerDown();
    void PointerDrag();
    void PointerUp();
    void PointerExit();
    void OnPointerDown();
    void ShootBallBySlider();
    void OnPointerUp();

    // ---- shooting and recall
    Routine ShootBall();
    Routine Duplicated();
    Routine Duplicated2();
    void SetPosBallFirst(Vector2 pos);
    void SetTextBall();
    void ButtonBallComeBack();
    void addBalls();
    void SetButtonAddBallState();
    void hintAddButton();
    void showAddButton();
    void ComepleteAddBall(int tag);
    Routine ChangeText(int num);
    void RecoverBalls();
    void ChangeBallSkin();
    void SetSprite(const Sprite* sprite);

    // ---- end of turn and board advance
    void EndTurn();
    Routine EndTurnWait();
    Routine AdvanceBoard();
    const std::vector<RaycastHit2D>& GetHits();
    // Runs the box cast over the board area and stores the result in `hits`.
    void BoardCheck();
    void MoveUpOneLine();
    void ObjectMoveUp();
    Routine ObjectMoveUpOneLine();

    std::string_view TypeName() const override { return "PlayGameControll"; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

private:
    void CreationSteps();
    void StartUp();
    void ShowStartEffect();
    bool FreshStart();
    // The level to open when none was chosen: the newest unlocked one, held at
    // the last shipped level (the home screen's Play does the same).
    static int NewestLevel();
    void CommonEnd();
    void QuitCheck();
    // Refuses broken content: one log line, then home (or a failed headless run).
    void RefuseContent(const std::string& line);
};

}  // namespace bv
