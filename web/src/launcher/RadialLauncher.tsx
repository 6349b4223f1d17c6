// The orbit window's launcher, put together from its parts: the wheel, the tool column and its
// hint, the rotate buttons, the category panels, the menus and the status strip. The compact
// trigger stands in for it while the window is collapsed.
import { useEffect, useRef, useState } from 'react';
import type { RadialLauncherProps } from '../frame/slotProps';
import { AddMenu, WebsiteForm } from './AddMenu';
import { CompactTrigger } from './CompactTrigger';
import { ItemMenu } from './ItemMenu';
import { PcControlsPanel, WallpaperPanel } from './PcControls';
import { RotateSteppers } from './RotateSteppers';
import { SearchMenu } from './SearchMenu';
import { StatusStrip } from './StatusStrip';
import { ToolColumn, ToolHintBox } from './ToolColumn';
import { orbitTools } from './tools';
import { useWheelDrag, Wheel } from './Wheel';


export function RadialLauncher(props: RadialLauncherProps) {
  const { mode, category, items } = props;
  const [addMenuOpen, setAddMenuOpen] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);
  const [websiteOpen, setWebsiteOpen] = useState(false);
  const [hovered, setHovered] = useState(false);
  const [menuIndex, setMenuIndex] = useState<number | null>(null);
  const [hintedTool, setHintedTool] = useState<string | null>(null);
  const launcher = useRef<HTMLElement | null>(null);

  // The App asks for the add menu when the "add" entry is activated other than by a click.
  const seenAddRequests = useRef(props.addMenuRequests);
  useEffect(() => {
    if (props.addMenuRequests === seenAddRequests.current) return;
    seenAddRequests.current = props.addMenuRequests;
    setAddMenuOpen(true);
  }, [props.addMenuRequests]);

  // A hint goes with its tool: when the tool leaves the column, or the orbit collapses, so does the
  // hint, and it does not come back with the tool.
  const tools = orbitTools(props, { openSearch: setSearchOpen, toggleAddMenu: () => setAddMenuOpen((open) => !open) });
  const hinted = mode === 'orbit' ? tools.find((tool) => tool.id === hintedTool) : undefined;
  const hintGone = hintedTool !== null && hinted === undefined;
  useEffect(() => {
    if (hintGone) setHintedTool(null);
  }, [hintGone]);

  // A new category starts with no item menu.
  const seenCategory = useRef(category);
  useEffect(() => {
    if (category === seenCategory.current) return;
    seenCategory.current = category;
    setMenuIndex(null);
    setHovered(false);
  }, [category]);

  const orbiting = mode === 'orbit' && props.autoRotate && !hovered && !searchOpen && !addMenuOpen && !websiteOpen;
  const drag = useWheelDrag(props, () => setMenuIndex(null));

  if (mode === 'compact') return <CompactTrigger {...props} />;

  const menuItem = menuIndex !== null ? items[menuIndex] : undefined;
  const addTool = () => launcher.current?.querySelector<HTMLElement>('.radial-tools [data-label="ADD SHORTCUT"]');
  const selectedTile = () => launcher.current?.querySelector<HTMLElement>('.radial-item.selected');

  const activate = (index: number) => {
    if (items[index]?.action === 'add') setAddMenuOpen(true);
    else void props.onActivate(index);
  };

  return (
    <div className="radial-canvas">
      <section ref={launcher} className="radial-launcher" aria-label="Zorvane radial launcher" {...drag}>
        <Wheel
          {...props}
          orbiting={orbiting}
          onHover={setHovered}
          activate={activate}
          openMenu={setMenuIndex}
        />
        <ToolColumn tools={tools} onHint={setHintedTool} />
        <RotateSteppers onRotate={props.onRotate} covered={category === 'system' || category === 'wallpaper'} />
        {category === 'system' ? <PcControlsPanel {...props} /> : null}
        {category === 'wallpaper' ? <WallpaperPanel {...props} /> : null}
        {menuItem && menuIndex !== null ? (
          <ItemMenu {...props} key={menuIndex} item={menuItem} index={menuIndex} activate={activate} onClose={() => setMenuIndex(null)} back={selectedTile} />
        ) : null}
        {addMenuOpen ? (
          <AddMenu onAdd={props.onAdd} onClose={() => setAddMenuOpen(false)} onWebsite={() => setWebsiteOpen(true)} back={addTool} />
        ) : null}
        {websiteOpen ? <WebsiteForm onAddWebsite={props.onAddWebsite} onClose={() => setWebsiteOpen(false)} back={addTool} /> : null}
        {searchOpen ? <SearchMenu {...props} count={items.length} onClose={() => setSearchOpen(false)} /> : null}
        <StatusStrip {...props} />
      </section>
      <ToolHintBox tool={hinted} />
    </div>
  );
}
