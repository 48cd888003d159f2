#pragma once
// The abort poll, the only point at which the user interface runs while a conversion run is
// active: it redraws the progress window, lets the whole application handle one event
// without waiting, and answers whether that event's command word was the cancel command.
namespace korvel {

class TReaderApp;

// True when the cancel command (11) was taken; the caller stops what it is doing. The
// kind of the event is not consulted: the application's handler has always cleared it.
bool PollAbort(TReaderApp& app);

}  // namespace korvel
