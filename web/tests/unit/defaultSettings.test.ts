import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { defaultSettings } from '../../src/settings/defaults';

// The native program's default record, as it writes it to a new settings file.
const nativeDefaults = JSON.parse(
  readFileSync(join(import.meta.dirname, '../../../tests/data/settings/default_settings.json'), 'utf8'),
) as Record<string, unknown>;

describe("the page's default settings", () => {
  it('are the native default record, field for field and in its order', () => {
    expect(Object.keys(defaultSettings)).toEqual(Object.keys(nativeDefaults));
    expect(structuredClone(defaultSettings)).toEqual(nativeDefaults);
  });
});
