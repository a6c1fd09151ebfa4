/*
 * Plays a folder of music files as if they were one disc, with the tracks laid end to end on a
 * millisecond timeline. Open measures the files and builds that timeline; Play picks a range of
 * it, and the position is then reckoned from the clock, not asked of the mixer. Update compares
 * that position with the loaded track, changes files at track borders and stops at the end of the
 * range. It therefore has to be called regularly during play; Pause and the position and status
 * queries also call it.
 */
#include "platform/sound/MusicTracks.h"

#include "platform/sound/AudioDriver.h"
#include "platform/sys/Clock.h"
#include "platform/sys/FileNames.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// A disc holds at most 99 tracks; a folder is not searched further than this many files.
constexpr size_t kMaxTracks = 99;
constexpr size_t kMaxFiles = 1000;

}  // namespace

std::unique_ptr<CMusicTracks> CMusicTracks::Open(CAudioDriver& driver, const std::string& folder)
{
    if (!driver.IsOpen())
        return nullptr;
    std::error_code ec;
    const std::filesystem::path dir = ResolvePath(folder);
    std::vector<std::filesystem::path> files;
    // With the error code, a folder that cannot be opened gives an empty loop, and Open ends up
    // returning null.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file(ec) && files.size() < kMaxFiles)
            files.push_back(entry.path());
    // The sorted paths decide the track numbers. They compare as text, so 10.ogg comes before
    // 2.ogg.
    std::sort(files.begin(), files.end());
    std::unique_ptr<CMusicTracks> tracks(new CMusicTracks);
    uint32_t at = 0;
    for (const auto& file : files) {
        if (tracks->m_tracks.size() == kMaxTracks)
            break;
        Mix_Music* music = Mix_LoadMUS(file.string().c_str());
        if (music == nullptr)
            continue;  // not a music file
        const double seconds = Mix_MusicDuration(music);
        Mix_FreeMusic(music);
        // Written as a negation so that NaN is refused as well as zero and the negative value the
        // mixer gives for an unknown duration.
        if (!(seconds > 0) || seconds > 24 * 3600)
            continue;
        // Files of 180.5 and 60 seconds get the ranges 0 to 180500 and 180500 to 240500. The
        // minimum of 1 keeps a range from being empty.
        const uint32_t ms = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(seconds * 1000)));
        tracks->m_tracks.push_back(Track{file.string(), at, at + ms});
        at += ms;
    }
    if (tracks->m_tracks.empty())
        return nullptr;
    tracks->SetVolume(127);
    return tracks;
}

CMusicTracks::~CMusicTracks() { FreeMusic(); }

void CMusicTracks::FreeMusic()
{
    if (m_music != nullptr) {
        Mix_HaltMusic();
        Mix_FreeMusic(m_music);
        m_music = nullptr;
    }
    m_loaded = 0;
}

bool CMusicTracks::GetTrackInfo(int track, uint32_t& startMs, uint32_t& endMs) const
{
    if (track < 1 || track > GetTrackCount())
        return false;
    startMs = m_tracks[track - 1].startMs;
    endMs = m_tracks[track - 1].endMs;
    return true;
}

int CMusicTracks::TrackAt(uint32_t positionMs) const
{
    // The end is exclusive, so a position on a border belongs to the later track.
    for (size_t i = 0; i < m_tracks.size(); ++i)
        if (positionMs >= m_tracks[i].startMs && positionMs < m_tracks[i].endMs)
            return static_cast<int>(i + 1);
    return 0;
}

void CMusicTracks::StartFile(int track, uint32_t positionMs)
{
    FreeMusic();
    if (track == 0)
        return;
    m_music = Mix_LoadMUS(m_tracks[track - 1].path.c_str());
    m_loaded = track;  // a file that fails now stays silent for its time
    if (m_music == nullptr)
        return;
    Mix_PlayMusic(m_music, 0);
    const uint32_t offset = positionMs - m_tracks[track - 1].startMs;
    if (offset > 0)
        Mix_SetMusicPosition(offset / 1000.0);
    if (m_paused)
        Mix_PauseMusic();
}

void CMusicTracks::Play(uint32_t fromMs, uint32_t toMs)
{
    // back() is valid because Open returns no object without tracks.
    toMs = std::min(toMs, m_tracks.back().endMs);
    if (fromMs >= toMs) {
        Stop();
        return;
    }
    m_playing = true;
    m_paused = false;
    m_from = fromMs;
    m_to = toMs;
    m_startTick = GetTickMs();
    StartFile(TrackAt(fromMs), fromMs);
}

void CMusicTracks::Stop()
{
    m_playing = false;
    m_paused = false;
    FreeMusic();
}

void CMusicTracks::Pause()
{
    // Brings the state up to date first, so that a range already over is stopped instead of
    // paused.
    Update();
    if (!m_playing || m_paused)
        return;
    m_pausedAt = m_from + (GetTickMs() - m_startTick);
    m_paused = true;
    Mix_PauseMusic();
}

void CMusicTracks::Resume()
{
    if (!m_playing || !m_paused)
        return;
    m_paused = false;
    // The range now starts at the pause point with a fresh tick, so paused time does not count:
    // paused at 5000, play goes on from 5000 however long it waited.
    m_from = m_pausedAt;
    m_startTick = GetTickMs();
    Mix_ResumeMusic();
}

void CMusicTracks::Update()
{
    if (!m_playing || m_paused)
        return;
    // Summed in 64 bits so that a position near the 32-bit limit passes m_to instead of wrapping.
    // Below m_to it fits the casts that follow.
    const uint64_t position = uint64_t(m_from) + (GetTickMs() - m_startTick);
    if (position >= m_to) {
        Stop();
        return;
    }
    const int track = TrackAt(static_cast<uint32_t>(position));
    // Compares track numbers, not m_music, so a file that failed to load is not tried again on
    // each call.
    if (track != m_loaded)
        StartFile(track, static_cast<uint32_t>(position));
}

uint32_t CMusicTracks::GetPosition()
{
    Update();
    if (!m_playing)
        return 0;
    const uint32_t position = m_paused ? m_pausedAt : m_from + (GetTickMs() - m_startTick);
    return std::max<uint32_t>(position, 1);  // 0 means the play has ended
}

int CMusicTracks::GetCurrentTrack()
{
    const uint32_t position = GetPosition();
    return position == 0 ? 0 : TrackAt(position);
}

CMusicTracks::Status CMusicTracks::GetStatus()
{
    Update();
    return !m_playing ? kStopped : m_paused ? kPaused : kPlaying;
}

void CMusicTracks::SetVolume(int volume)
{
    m_volume = std::clamp(volume, 0, 127);
    Mix_VolumeMusic((m_volume * MIX_MAX_VOLUME + 63) / 127);
}
