# The Salah page's functions load and draw days, cards and progress at several widths, languages
# and text sizes: over half a minute in the instrumented build, and several minutes on a slow,
# busy machine. They run in parts side by side; a function added to the test is named in one of
# them (salah_page_test:parts fails until it is).
tavrin_add_test_parts(salah_page_test
    PART loading aLoadAsksForTheDayAndShowsItsTimes aReloadKeepsWhereThePageWasScrolled
        theOtherPrayersRowKeepsItsPlaceWhenItComesLate
        aDelayedLoadOvertakenByADayChangeShowsOnlyTheNewDay aSessionChangeMidLoadEndsThePage
        aRecordOfAnotherDayFailsInPlace pullingReloads
    PART offline_and_midnight offlineTheStoredProfileShowsTheDayWithoutRecording
        aPageGoneBeforeItsProfileFailsIsLeftAlone offlineWithoutAStoredProfileShowsOnlyTheFailure
        theFailureTakesThePagesWidth withoutADayThePageMovesOnAtMidnight
        withADayThePageStaysAtMidnight theCardPanelShowsAReloadUnderWay changeDayStaysInTheRange
    PART cards aMissedPrayerOffersQada cardsOfRecords prayedAtLinesShowWhole gridColumns
        theGridLaysOutItsColumns madeWithAPrayerItOpensItsForm
        theCompactHeaderPutsTheTimeUnderTheName theCompactHeaderFollowsTheTextScale
        theCompactCardsContextActionsAtTheUsersTextSize theFullCardsCountsSpreadEvenlyAndWrap
        theFullCardsWorshipChipsStandCentred
        aRecordFormGoneUnderItsSunnahPanelIsLeftAlone aPanelsBodyGoesWithThePanel
    PART pills_and_sunnah statusPillsShowTheirWholeText sunnahTotals
    PART phone backToTodayOnThePhone thePhoneHeaderIsAHeadingWithItsBarAtTheBottom
        aLongPlaceNameLeavesTheToolsInView closedSectionsPointTheWayOfReading
        theReflectionDotsTurnWithTheLanguage moreOptionsItemsAreTouchTargets
        progressShowsLifetimeAndTheSelectedWeek thePhoneStripStartsAtTheStartEdge
        thePhoneStripMoves theBarsReadOutTheirPercent aScrollingRowsCardsHoldTheirPartsAtDoubleText
        theProgressViewsForAssistiveTechnology
    PART location theLocationButtonReadsThePlaceItsOwnWay aProfileWithoutCoordinates
    PART digits countsShowEveryDigit numbersInTheInterfacesDigits noLatinDigitIsShown)
