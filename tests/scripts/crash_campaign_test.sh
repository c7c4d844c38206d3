#!/usr/bin/env bash
# The crash campaign itself: against the real game it kills on every screen
# and passes; against a game that aborts by itself 0.2 s into every long run
# it must fail, naming the deaths that were not its kills.
#   tests/scripts/crash_campaign_test.sh GAME
set -uo pipefail
game=${1:?usage: crash_campaign_test.sh GAME}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/bv-cc-test-XXXXXX")
trap 'rm -rf "$work" "$work".logs "$work"/*.logs' EXIT
fail=0

out=$(BV_GAME="$game" "$root/scripts/crash-campaign.sh" 4 "$work/sound" 2>&1)
rc=$?
if ((rc != 0)) || ! grep -q "kills: 4  died by itself: 0" <<<"$out"; then
  echo "against the real game the campaign should kill 4 times and pass (exit $rc):"
  echo "$out"
  fail=1
fi
if ! grep -q "kills by screen: level 2  home 1  endless 1" <<<"$out"; then
  echo "the campaign did not kill on every screen:"
  echo "$out"
  fail=1
fi

# A game that aborts 0.2 s into every long run; short relaunches pass.
cat >"$work/aborting-game" <<WRAP
#!/usr/bin/env bash
case " \$* " in *" --frames 100000000 "*) ( sleep 0.2; kill -ABRT \$\$ ) & ;; esac
exec "$game" "\$@"
WRAP
chmod +x "$work/aborting-game"
out=$(BV_GAME="$work/aborting-game" "$root/scripts/crash-campaign.sh" 4 "$work/crashing" 2>&1)
rc=$?
if ((rc == 0)); then
  echo "a game that aborts by itself passed the campaign:"
  echo "$out"
  fail=1
elif ! grep -q "died by itself of signal 6" <<<"$out"; then
  echo "the campaign failed without naming the game's own deaths:"
  echo "$out"
  fail=1
fi
((fail == 0)) && echo "crash campaign: passes a sound game, fails one that dies by itself"
exit $fail
