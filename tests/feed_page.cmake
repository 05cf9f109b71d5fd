# The feed page's functions load, filter and draw the feed at several widths and text sizes: half
# a minute in the instrumented build, and several minutes on a slow, busy machine. They run in
# parts side by side; a function added to the test is named in one of them (feed_page_test:parts
# fails until it is).
tavrin_add_test_parts(feed_page_test
    PART loading aSpinnerThenCardsThenTheNextPage aFullPageWithoutPostsStillOffersMore
        anEmptyOrFailedFeedSaysSo anotherAccountEmptiesTheListsAtOnce
        aDeletedPostLeavesAfterItsReRead aFollowChangeOnACardReadsTheFeedAgain
        turningTheWheelOnPastTheTopReloads
    PART readers_place loadingMoreKeepsTheReadersPlace aFollowKeepsTheReadersPlace
    PART filters theAudienceFollowsTheOptions theScopeAndTheCategoryReload
        aTagFromACardFiltersUntilItsChipIsRemoved aTagChipShowsItsAmpersand
        lowDataModeIsOnUnlessTurnedOff aPhonePutsTheFiltersFirst
        theHeaderAndTheFilterLineStackWhenNarrowAndLarge
    PART stories theStoryStrip aStoryFailureLeavesNoGapInItsCard
        theStoriesHeadingFollowsTheTextSize theComposerPromptStandsWhole
        theComposerCardOpensTheComposer aPostOfUnknownOutcomeShowsOnceItsComposerCloses
    PART story_names storyNamesStandWholeUnderTheirRings
    PART narrow_cards aCardWithALongReactionStaysInsideTheFeed
        aCardWithALongWordAndNameStaysInsideTheFeed writtenWordsShowEveryLetterAtDoubleText
    PART written_posts everyKindOfPostBreaksItsLongWrittenWords)
