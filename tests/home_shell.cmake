# The home shell's functions start the whole application many times over, in several languages,
# text sizes and widths: half a minute in the instrumented build, and many minutes on a slow, busy
# machine. They run in parts side by side; a function added to the test is named in one of them
# (home_shell_test:parts fails until it is).
tavrin_add_test_parts(home_shell_test
    PART tabs startsOnZezudWithOnlyThatTabBuilt everySalahOpeningIsAFreshPage
        theHeaderBackArrowShowsOnlyOverSalah destinationTwoRefreshesTheFeedOnceAfterAFrame
        destinationZeroOpensTheSalahView aReminderOpensItsDayAndPrayer
        aReminderOfAnotherOwnerChangesNothing pathsTheShellKnowsSelectTabs
        theAppsSettingsOpenTheAccountSettings thePhoneReachesProtectionByClicks
        createSwitchesToZezudAndComposes switchingLayoutsKeepsTheTabsAndTheSearchText
    PART desktop contentWidths otherTabsHaveTheirOwnWidths headerButtonsToggleTheirPanels
        theMessagesPanelIsOneShadeBelowItsList escapeClosesThePanelAndRefocusesItsButton
        thePanelStandsAtTheLeftInArabic aPanelsTitleKeepsItsStartGapInArabic
        searchNeedsTwoCharacters
    PART rail theRailRemembersItsForm theNarrowRailKeepsItsLabelsInTheirTiles
        theRailHighlightsTheActivePath onlyTheShownPageIsHighlightedAfterASheet
    PART phone theFirstTabOpensInTheScreensTheme thePhoneBarHighlightsItsPlace
        thePhoneBarGrowsWithTheText thePhoneBellOpensNotificationsInASheet
        chevronsAreDrawnTheWayOfReading
    PART text_size aTextSizeChangedWhileRunningReachesTheScreens
        aViewArrangesItselfByItsNewTextSize theSalahHeaderFollowsTheWidth
        theSalahPageStaysInsideANarrowWindowAtDoubleText theNextPrayerChip
        theProfilePageFollowsTheWidthAfterAnEdit
    PART language_round_trip aLanguageRoundTripLeavesTheEnglishFaces
    PART language_switch aLanguageSwitchGivesEveryViewTheNewFaces)
