#pragma once
// The CD-audio tracks of the game as music files in a folder of the data set: track n is the
// n-th file that the mixer can play, in name order. The tracks lie one after the other on one
// time line, like a disc: a track starts where the one before it ends (track 1 at 0), all in
// milliseconds, so a play request names a start and an end position that may span tracks.
//
// The play position follows the millisecond clock (GetTickMs); the music files are started and
// switched as the position moves on. Every query brings the playback up to date first.
// The tracks must be deleted before the driver they were opened on.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAudioDriver;
struct _Mix_Music;

class CMusicTracks {
public:
    // The status values the game's CD queries return.
    enum Status { kError = 0, kPlaying = 1, kPaused = 2, kStopped = 3 };

    // The tracks of the folder; null when the folder holds none or the driver is the null
    // backend (no CD).
    static std::unique_ptr<CMusicTracks> Open(CAudioDriver& driver, const std::string& folder);
    ~CMusicTracks();
    CMusicTracks(const CMusicTracks&) = delete;
    CMusicTracks& operator=(const CMusicTracks&) = delete;

    int GetTrackCount() const { return static_cast<int>(m_tracks.size()); }
    // Start and end position of track 1 .. count; false for any other number.
    bool GetTrackInfo(int track, uint32_t& startMs, uint32_t& endMs) const;

    // Plays from one position to another (the end at most the end of the last track).
    void Play(uint32_t fromMs, uint32_t toMs);
    void Stop();
    void Pause();
    void Resume();
    // The position while playing or paused, 0 once stopped or ended.
    uint32_t GetPosition();
    // The track at the position, 0 when none plays.
    int GetCurrentTrack();
    Status GetStatus();
    // Music volume on 0..127 (127 after opening).
    int GetVolume() const { return m_volume; }
    void SetVolume(int volume);

private:
    struct Track {
        std::string path;
        uint32_t startMs, endMs;
    };
    CMusicTracks() = default;
    void Update();
    int TrackAt(uint32_t positionMs) const;
    void StartFile(int track, uint32_t positionMs);
    void FreeMusic();

    std::vector<Track> m_tracks;
    bool m_playing = false;
    bool m_paused = false;
    uint32_t m_from = 0, m_to = 0;
    uint32_t m_startTick = 0;   // clock time at which the position was m_from
    uint32_t m_pausedAt = 0;    // position while paused
    int m_loaded = 0;           // track whose file plays, 0 none
    _Mix_Music* m_music = nullptr;
    int m_volume = 127;
};
