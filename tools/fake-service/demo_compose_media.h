#pragma once
// The composer's media and references in the demo: both upload switches on, a storage plan of
// 1 GiB with about 205 MB in use, post uploads (photos and videos) and their attachment to posts,
// Quran spans, Hadith results (one not yet reviewed) and the dua board. Canned content:
// demo/compose_media.json; the routes themselves are the tests' (support/compose_media_service.h).

#include "support/compose_media_service.h"

// Uploads of other purposes (profile pictures) go to `otherUploads`.
ComposeMediaRoutes* serveDemoComposeMedia(FakeService& fake,
    ComposeMediaRoutes::Authorised authorised, FakeHandler otherUploads, QObject* parent);
