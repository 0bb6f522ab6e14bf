#pragma once

#include "game/shell/BaseScene.h"

#include <cstdint>

namespace game {

// The achievements screen. "GAchivmentsScene", type id 1235. Built once from the active player's
// profile and award totals when it is loaded: pages of achievements lit by the profile, the
// hero's path lit by finished levels, and the hero pages; tabs and pagers switch between them,
// hovering shows a tooltip. Escape and "ExitButton" go back.
class GAchivmentsScene : public GBaseScene {
    TOV_GAME_CLASS(GAchivmentsScene, GBaseScene, 1235)

    GAchivmentsScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                     tov::scene::CSceneManager* sceneManager);

    // Lights the screen from the profile; the first achievement page shows.
    void onPostLoad() override;

    // True when this scene is the target.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // The tabs "1" to "3", the pagers and "ExitButton" (the only one answering true).
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;
    // Escape goes back as "ExitButton" does (true); other keys false.
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;
    // The tooltip of an achievement and the highlight of a path segment; true.
    bool OnEventSceneNotifyHoverSet(tov::CEventSceneNotifyHoverSet* event) override;
    bool OnEventSceneNotifyHoverKill(tov::CEventSceneNotifyHoverKill* event) override;

    // The index of the page the open pager shows.
    uint32_t getCurrentPage() const { return m_currentPage; }

    // A part of "Scene" holding pages and its two buttons that turn them.
    struct SPager {
        const char* holder;
        const char* forward;
        const char* backward;
    };

protected:
    // Logs ">>>>>>>Achivements destruct".
    ~GAchivmentsScene() override;

private:
    // The part of "Scene" named name, borrowed; null when none.
    tov::scene::CBaseNode* part(const char* name) const;
    // Shows holder (a part of "Scene") alone among its pages, its page 0 current.
    void showFirstPage(const char* holder);
    // Moves the page of holder by step (1 or -1), cyclically; nothing without pages.
    void turnPage(const char* holder, int32_t step);
    // The tabs: the pages of shown with its pager, the other holder and its pager hidden; the
    // hero's path.
    void showPagesTab(const SPager& shown, const SPager& hidden);
    void showPathTab();
    // Lights the achievements from the profile; how many were collected.
    uint32_t lightAchievements();
    void lightPath();
    void exit();

    // "Scene" and its "bubble", not owned.
    tov::scene::CBaseNode* m_sceneNode = nullptr;
    tov::scene::CBaseNode* m_bubble = nullptr;
    uint32_t m_currentPage = 0;
};

} // namespace game
