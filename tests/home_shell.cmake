# The home shell's functions start the whole application many times over, in several languages,
# text sizes and widths: half a minute in the instrumented build, and many minutes on a slow, busy
# machine. They run in parts side by side; a function added to the test is named in one of them
# (home_shell_test:parts fails until it is).
tavrin_add_test_parts(home_shell_test
    PART tabs startsOnZezudWithOnlyThatTabBuilt everySalahOpeningIsAFreshPage
        theHeaderBackArrowShowsOnlyOverSalah destinationTwoRefreshesTheFeedOnceAfterAFrame
        destinationZeroOpensTheSalahView aReminderOpensItsDayAndPrayer
        aReminderOfAnotherOwnerChangesNothing pathsTheShellKnowsSelectTabs
    PART routes theAppsSettingsOpenTheAccountSettings thePhoneReachesProtectionByClicks
        createSwitchesToZezudAndComposes switchingLayoutsKeepsTheTabsAndTheSearchText
        thePhoneBellOpensNotificationsInASheet
    PART desktop contentWidths otherTabsHaveTheirOwnWidths headerButtonsToggleTheirPanels
        theMessagesPanelIsOneShadeBelowItsList escapeClosesThePanelAndRefocusesItsButton
        thePanelStandsAtTheLeftInArabic aPanelsTitleKeepsItsStartGapInArabic
        searchNeedsTwoCharacters
    PART rail theRailRemembersItsForm theNarrowRailKeepsItsLabelsInTheirTiles
        theRailHighlightsTheActivePath onlyTheShownPageIsHighlightedAfterASheet
    PART phone theFirstTabOpensInTheScreensTheme thePhoneBarHighlightsItsPlace
        thePhoneBarGrowsWithTheText chevronsAreDrawnTheWayOfReading
    PART page_widths theSalahHeaderFollowsTheWidth theSalahPageStaysInsideANarrowWindowAtDoubleText
        theProfilePageFollowsTheWidthAfterAnEdit
    PART window_minimum_en "theWindowNarrowsIntoThePhoneLayout:en, 1, salah"
        "theWindowNarrowsIntoThePhoneLayout:en, 1, protection"
        "theWindowNarrowsIntoThePhoneLayout:en, 1.5, salah"
        "theWindowNarrowsIntoThePhoneLayout:en, 1.5, protection"
        "theWindowNarrowsIntoThePhoneLayout:en, 2, salah"
        "theWindowNarrowsIntoThePhoneLayout:en, 2, protection"
    PART window_minimum_bn "theWindowNarrowsIntoThePhoneLayout:bn, 1, salah"
        "theWindowNarrowsIntoThePhoneLayout:bn, 1, protection"
        "theWindowNarrowsIntoThePhoneLayout:bn, 1.5, salah"
        "theWindowNarrowsIntoThePhoneLayout:bn, 1.5, protection"
        "theWindowNarrowsIntoThePhoneLayout:bn, 2, salah"
        "theWindowNarrowsIntoThePhoneLayout:bn, 2, protection"
    PART window_minimum_ar "theWindowNarrowsIntoThePhoneLayout:ar, 1, salah"
        "theWindowNarrowsIntoThePhoneLayout:ar, 1, protection"
        "theWindowNarrowsIntoThePhoneLayout:ar, 1.5, salah"
        "theWindowNarrowsIntoThePhoneLayout:ar, 1.5, protection"
        "theWindowNarrowsIntoThePhoneLayout:ar, 2, salah"
        "theWindowNarrowsIntoThePhoneLayout:ar, 2, protection"
    PART text_size aTextSizeChangedWhileRunningReachesTheScreens
        aViewArrangesItselfByItsNewTextSize theNextPrayerChip
    PART salah_round_trip "aLanguageRoundTripLeavesTheEnglishFaces:ar, Salah"
        "aLanguageRoundTripLeavesTheEnglishFaces:bn, Salah"
    PART language_switch "aLanguageRoundTripLeavesTheEnglishFaces:ar, feed"
        "aLanguageRoundTripLeavesTheEnglishFaces:bn, feed" aLanguageSwitchGivesEveryViewTheNewFaces)
