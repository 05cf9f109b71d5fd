// Shared test support; the fake service and the other fakes live beside this file.
